// The console watchdog: a detached thread per show that, every period, checks
// the workbench port and repairs the page — reloads it when the workbench came
// back, reloads an "Offline" page, reloads while the page never finished, and
// recovers an auto-login stuck on /api/auth/auto (first by purging the local
// storage, later by sending the page to "/"). Ends when the console window is gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/app_shell.h"

namespace rdk {

inline constexpr const char* kStuckTitle = "RDK_STUCK_ON_TRANSFER";

// The script evaluated in the console page at each check.
std::string watchdog_check_script(bool purged);

// Runs the watchdog on the calling thread until the console window is gone.
void run_console_watchdog(AppShell& shell, const std::string& url, uint16_t port,
                          std::chrono::milliseconds period = std::chrono::seconds(5));

// Starts `run_console_watchdog` on a new detached thread and returns at once.
void spawn_console_watchdog(AppShell& shell, const std::string& url, uint16_t port);

}  // namespace rdk
