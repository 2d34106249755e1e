// The commands `app_settings_get` and `app_settings_set`.
#pragma once

#include "core/command_surface.h"
#include "platform/platform.h"
#include "platform/tray.h"

namespace rdk {

void plug_settings_commands(CommandSurface& surface, TrayVisibilityChange change_tray,
                            const Platform& p = platform());

}  // namespace rdk
