// What a diagnostics bundle holds, as named text files: the app's and the
// system's versions, the desktop session, Node.js (which one the manager would
// use and why), the daemon's status and the manager's status and config replies,
// config.json, the start-at-login entry, the last logs and which known ports
// answer. Every secret is replaced by its marker (core/redaction).
//
// Runs without a display and beside a running app. The parts that ask another
// program (daemon, manager, Node.js, session bus) run side by side on the
// blocking pool, and one that has not answered within `kPartDeadline` is
// reported as such: a hung daemon or manager costs a few seconds, never more.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/blocking_pool.h"
#include "daemon/daemon_client.h"
#include "manager/manager_runner.h"

namespace rdk {

inline constexpr std::chrono::seconds kPartDeadline{5};

struct ReportFile {
  std::string name;  // a relative path inside the bundle, e.g. "logs/roamdesk.log"
  std::string text;
};

// What the report runs on and asks besides the system.
struct ReportSources {
  BlockingPool& pool;                  // runs the parts that ask another program
  const daemon::DaemonClient& daemon;  // looked for afresh at its places
  manager::WorkbenchManager& manager;  // asked for its status and config
  std::string toolkit;                 // the window toolkit's versions, which only the toolkit layer knows
};

std::vector<ReportFile> gather_diagnostics(const ReportSources& sources);

}  // namespace rdk
