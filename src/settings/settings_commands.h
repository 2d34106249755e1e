// The commands `app_settings_get` and `app_settings_set`.
#pragma once

#include <functional>

#include "core/command_surface.h"
#include "platform/platform.h"

namespace rdk {

// Shows or hides the tray icon on the UI thread and waits for the outcome
// (the tray's lock is never held while waiting).
using TrayVisibilityChange = std::function<Status(bool visible)>;

void plug_settings_commands(CommandSurface& surface, TrayVisibilityChange change_tray,
                            const Platform& p = platform());

}  // namespace rdk
