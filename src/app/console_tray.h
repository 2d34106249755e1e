// Opening the workbench from the tray: start it, then show it in the console
// window at the auto-login URL from the user configuration.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "console/console_window.h"
#include "core/blocking_pool.h"
#include "core/json.h"
#include "manager/manager_runner.h"
#include "platform/app_shell.h"

namespace rdk {

struct TrayConsoleTarget {
  uint16_t port;
  std::string url;
};

// The workbench's address, or its auto-login URL when `ticket` is not empty; by
// the panel's rule, so both sides open the same URL.
std::string auto_login_url(uint16_t port, const std::string& ticket);

// From the configuration's "ui": its port (workbench_port) and, when "autoLoginToken"
// is a non-empty string, the auto-login URL.
TrayConsoleTarget tray_console_target(const Json& config);

using WorkbenchStart = std::function<Result<Json>()>;

// How long a failed start waits for the workbench port: a minute.
inline constexpr PortWait kStartFailedPortWait{60, std::chrono::seconds(1)};

// Runs the manager's "start" (`start`), and when that fails waits for the port;
// if it never answers, the main window comes forward with "tray-console-error",
// as it does with the show's own failure (such as a workbench port held by
// another user, where nothing is loaded).
void open_console_from_tray(AppShell& shell, ConsoleShows& console, BlockingPool& pool, const WorkbenchStart& start,
                            PortWait wait = kStartFailedPortWait);

// Runs `open_console_from_tray` with `manager`'s start on `pool` and returns at
// once (the tray calls it on the UI thread); a task the pool cannot run, such as
// one the system refuses a thread for, brings the main window forward with
// "tray-console-error" too.
void start_open_console_from_tray(AppShell& shell, ConsoleShows& console, BlockingPool& pool,
                                  manager::WorkbenchManager& manager);

}  // namespace rdk
