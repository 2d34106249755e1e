// Showing the workbench in the console window: bring an existing one forward,
// wait for the workbench port, then load the URL on the address whose listener
// belongs to this user (a new window is built only then) and hand the window to
// its watchdog. A URL no such listener can take is not loaded at all.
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
