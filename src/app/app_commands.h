// Plugs every command body into the surface: the shell's own (update_tray,
// console_open, the settings) and those of the daemon, manager and disk-access parts.
#pragma once

#include "core/command_surface.h"
#include "platform/app_shell.h"
#include "settings/settings_commands.h"
#include "shell/tray_items.h"

namespace rdk {

void plug_app_commands(CommandSurface& surface, AppShell& shell, SharedTrayItems& tray,
                       TrayVisibilityChange change_tray);

}  // namespace rdk
