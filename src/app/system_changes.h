// The system's sleeps, wakes and network changes, told to the main page as the
// application-wide event "system-changed" ("sleep", "wake" or "network"), so
// that the panel looks again at once instead of at its next poll;
// shell/system_change_rule decides what is told. For the life of the process.
#pragma once

#include <cstdint>

#include "platform/app_shell.h"

namespace rdk {

// Starts watching the system for `shell`'s pages: once, on the UI thread.
void watch_system_changes(AppShell& shell);

// A daemon_status request begins: the panel's 5 s poll beats through here,
// which shows a sleep in the clocks where logind cannot tell of it. Any thread.
void note_status_poll();

// How often the system woke since the app started.
uint64_t system_wakes();

}  // namespace rdk
