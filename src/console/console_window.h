// Showing the workbench in the console window: create it or re-target it, wait
// for the workbench port, and hand the window to its watchdog.
#pragma once

#include <string>

#include "core/result.h"
#include "platform/app_shell.h"

namespace rdk {

// Blocks (the UI thread and up to ~30 s of port wait): never call on the UI thread.
Status show_console_window(AppShell& shell, const std::string& url);

// The command `console_open`.
Status console_open(AppShell& shell, const std::string& url);

}  // namespace rdk
