// The console watchdog: one per console window, started by the first show and
// re-targeted by every later one, so an earlier URL (with an expired auto-login
// ticket) is never loaded again. Every period it checks the workbench port and
// repairs the page: loads the URL when the workbench came back, reloads an
// "Offline" page, loads the URL again when the page failed or got stuck (never
// while it is still loading), and recovers an auto-login stuck on
// /api/auth/auto (first by clearing the workbench's local storage, later by
// sending the page to "/"). Each load goes only where this user's workbench
// listens (`pinned_console_url`). Ends when the console window is gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/app_shell.h"

namespace rdk {

inline constexpr const char* kStuckTitle = "RDK_STUCK_ON_TRANSFER";

struct WatchdogTiming {
  std::chrono::milliseconds period = std::chrono::seconds(5);
  // A page load unfinished for this long counts as stuck.
  std::chrono::milliseconds stuck_after = std::chrono::seconds(30);
};

// The script evaluated in the console page at each check.
std::string watchdog_check_script(bool purged);

// Re-targets the watchdog of the shell's console window at `url`, or starts
// one on a new detached thread when the window has none. Returns at once.
void watch_console(AppShell& shell, const std::string& url, uint16_t port, WatchdogTiming timing = {});

// The same, but a new watchdog runs on the calling thread until the window is
// gone (for tests). When the window has a watchdog already, that one is re-targeted.
void run_console_watchdog(AppShell& shell, const std::string& url, uint16_t port, WatchdogTiming timing = {});

// Clears the local storage the webviews keep for the host of `url`, through the
// web engine, so that the main panel's own stored data stays.
void purge_console_local_storage(ConsoleWindow& console, const std::string& url);

}  // namespace rdk
