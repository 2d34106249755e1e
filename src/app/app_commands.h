// Plugs every command body into the surface: the shell's own (update_tray,
// console_open, the settings) and those of the daemon, manager and disk-access parts.
#pragma once

#include "console/console_window.h"
#include "core/command_surface.h"
#include "daemon/daemon_client.h"
#include "platform/app_shell.h"
#include "settings/settings_commands.h"
#include "shell/tray_items.h"

namespace rdk {

// What the command bodies act on besides the surface.
struct CommandParts {
  AppShell& shell;
  ConsoleShows& console;
  daemon::DaemonClient& daemon;
  SharedTrayItems& tray;
  TrayVisibilityChange change_tray;
};

void plug_app_commands(CommandSurface& surface, CommandParts parts);

}  // namespace rdk
