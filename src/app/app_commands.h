// Plugs every command body into the surface: each subsystem plugs its own
// (they are declared beside their bodies); this joins them with what they act on.
#pragma once

#include <string>
#include <vector>

#include "app/system_changes.h"
#include "console/console_window.h"
#include "core/command_surface.h"
#include "daemon/daemon_client.h"
#include "manager/manager_runner.h"
#include "platform/app_shell.h"
#include "platform/platform.h"
#include "settings/settings_commands.h"
#include "shell/tray_items.h"

namespace rdk {

// What the command bodies act on besides the surface.
struct CommandParts {
  AppShell& shell;
  ConsoleShows& console;
  daemon::DaemonClient& daemon;
  SharedTrayItems& tray;
  SystemChanges& system;
  manager::WorkbenchManager& manager;
  const Platform& platform;
  SettingEffects settings = {};
  std::string toolkit = {};  // named in the diagnostics report
};

void plug_app_commands(CommandSurface& surface, CommandParts parts);

// Every command of the surface, as declared: those plug_app_commands plugs and the
// bridge's own (`open_url`). The panel's typed calls are generated from this list.
std::vector<CommandSpec> app_commands();

}  // namespace rdk
