// Which of the system's reports make the panel look again at once instead of at
// its next poll: a wake from sleep, or a change of network. Network changes
// within 2 s of the last change told count as that one, but the burst is told
// once more when its 2 s are over, so the panel sees how the network settled (a
// link that went down and came up again); those in the first 2 s (the network
// monitor's report of how things stand at its start, a time the start-up polls
// cover) count for nothing; nothing is told while the system goes to sleep. Where no wake is reported (no logind), a wall clock that ran more than
// 30 s ahead of the steady clock between two of the panel's status polls (the
// steady clock stands still in a sleep) counts as one.
// Plain logic over the moments it is given; its owner serialises the calls.
#pragma once

#include <chrono>
#include <optional>

#include "platform/system_events.h"

namespace rdk {

// What the panel is told: the system goes to sleep (what runs now is what ran
// before it), it woke, its network changed.
enum class SystemChange { sleep, wake, network };

// "sleep", "wake", "network": the payload of the panel's event.
const char* system_change_name(SystemChange change);

// Both clocks at one instant.
struct SystemMoment {
  std::chrono::steady_clock::time_point steady;
  std::chrono::system_clock::time_point wall;

  static SystemMoment now();
};

inline constexpr std::chrono::seconds kNetworkBurst{2};
inline constexpr std::chrono::seconds kSleepClockJump{30};

class SystemChangeRule {
 public:
  explicit SystemChangeRule(SystemMoment started) : last_told_(started.steady), last_poll_(started) {}

  std::optional<SystemChange> on_event(SystemEvent event, SystemMoment at);
  // A status poll of the panel begins.
  std::optional<SystemChange> on_status_poll(SystemMoment at);

  // When a network change was held back in a burst: the moment its 2 s are
  // over, for the owner to call on_burst_end. Nothing otherwise.
  std::optional<std::chrono::steady_clock::time_point> burst_end() const;
  // The burst's 2 s are over: tells the network change held back in it.
  std::optional<SystemChange> on_burst_end(SystemMoment at);

 private:
  std::optional<SystemChange> woke(SystemMoment at);
  std::optional<SystemChange> network_told(SystemMoment at);

  bool asleep_ = false;
  bool starting_ = true;    // nothing told yet: changes count for nothing
  bool held_back_ = false;  // a network change in the burst since the last told
  std::chrono::steady_clock::time_point last_told_;  // of a wake or a network change
  SystemMoment last_poll_;
};

}  // namespace rdk
