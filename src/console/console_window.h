// Showing the workbench in the console window: bring an existing one forward,
// or build it at once on an empty page; wait for the workbench port, then load
// the URL on the address whose listener belongs to this user and hand the
// window to its watchdog. A workbench still not up after the wait leaves the
// load to the watchdog, once the port answers; a URL only another user's
// listener could take is not loaded at all.
#pragma once

#include <string>

#include "console/console_watchdog.h"
#include "console/port_probe.h"
#include "core/blocking_pool.h"
#include "core/result.h"
#include "platform/app_shell.h"

namespace rdk {

// The shows of one console window, which keep its one watchdog; the watchdog's
// loop runs on `pool`.
class ConsoleShows {
 public:
  ConsoleShows(ConsoleWindow& console, BlockingPool& pool, WatchdogTiming timing = {},
               PortWait port_wait = kConsolePortWait)
      : console_(console), watchdog_(console, pool, timing), port_wait_(port_wait) {}

  // Blocks (on the UI thread's answers, then up to ~30 s of port wait, with
  // the window already on screen): never call on the UI thread. The command
  // `console_open`, and the tray's opening.
  Status show_console_window(const std::string& url);

 private:
  ConsoleWindow& console_;
  ConsoleWatchdog watchdog_;
  const PortWait port_wait_;
};

}  // namespace rdk
