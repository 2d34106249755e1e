// Showing the workbench in the console window: bring an existing one forward,
// wait for the workbench port, then load the URL on the address whose listener
// belongs to this user (a new window is built only then) and hand the window to
// its watchdog. A URL no such listener can take is not loaded at all.
#pragma once

#include <string>

#include "console/console_watchdog.h"
#include "core/blocking_pool.h"
#include "core/result.h"
#include "platform/app_shell.h"

namespace rdk {

// The shows of one console window, which keep its one watchdog; the watchdog's
// loop runs on `pool`.
class ConsoleShows {
 public:
  ConsoleShows(ConsoleWindow& console, BlockingPool& pool, WatchdogTiming timing = {})
      : console_(console), watchdog_(console, pool, timing) {}

  // Blocks (the UI thread and up to ~30 s of port wait): never call on the UI
  // thread. The command `console_open`, and the tray's opening.
  Status show_console_window(const std::string& url);

 private:
  ConsoleWindow& console_;
  ConsoleWatchdog watchdog_;
};

}  // namespace rdk
