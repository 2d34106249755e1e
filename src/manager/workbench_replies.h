// The workbench manager's "status" and "config" replies, handed out again
// instead of starting Node.js for every poll while nothing that could change
// them has happened. `may_reuse` is the whole rule.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "manager/manager_runner.h"
#include "platform/file_identity.h"
#include "platform/loopback_listener.h"

namespace rdk::manager {

using ReplyClock = std::chrono::steady_clock;

// What outside this app changes when the workbench starts, stops, dies, moves
// to another port or gets new settings.
struct WorkbenchFacts {
  std::optional<FileIdentity> config;  // ~/.roamdesk/v2/config.json, which holds "ui"
  std::vector<PortListener> listeners;  // on the workbench port
  bool operator==(const WorkbenchFacts&) const = default;
};

// The situation when a reply was taken, or now.
struct ReplyMoment {
  ReplyClock::time_point time;
  WorkbenchCommands commands;
  std::optional<WorkbenchFacts> facts;  // nothing when they could not be read
  uint64_t wakes = 0;                    // the system's wakes from sleep so far
};

inline constexpr std::chrono::seconds kReplyMaxAgeShown{300};
inline constexpr std::chrono::seconds kReplyMaxAgeHidden{600};
// A reply taken before the window showed, as it shows.
inline constexpr std::chrono::seconds kReplyMaxAgeOnShow{60};

// `shown_since`: since when the main window shows; nothing while it is hidden.
bool may_reuse(const ReplyMoment& taken, const ReplyMoment& now, std::optional<ReplyClock::time_point> shown_since);

class WorkbenchReplies {
 public:
  struct Sources {
    std::function<std::optional<WorkbenchFacts>()> facts;
    // Since when the main window shows; nothing while it is hidden.
    std::function<std::optional<ReplyClock::time_point>()> window_shown_since;
    // The manager's runs and its count of workbench commands.
    std::function<Result<Json>(const std::vector<std::string>&)> run = {};
    std::function<WorkbenchCommands()> commands = {};
    std::function<ReplyClock::time_point()> now = [] { return ReplyClock::now(); };
    std::function<uint64_t()> wakes = [] { return uint64_t{0}; };
  };
  explicit WorkbenchReplies(Sources sources) : sources_(std::move(sources)) {}

  // The reply of `sub_command` ("status" or "config"): the last successful one
  // when the rule allows, else a new manager run.
  Result<Json> read(const std::string& sub_command);

 private:
  struct Kept {
    Json reply;
    ReplyMoment taken;
  };
  ReplyMoment moment() const;

  Sources sources_;
  std::mutex mutex_;
  std::map<std::string, Kept> kept_;
};

}  // namespace rdk::manager
