// What the app's switches do beyond config.json: start at login follows
// "autostart", the tray icon "trayVisible". A switch without an effect here is
// only read by the panel ("autoOpenConsole"), which also hands "desktopNotices" and
// "trayShowsState" to the tray with every state it pushes (`update_tray`).
#pragma once

#include "platform/app_shell.h"
#include "platform/platform.h"
#include "settings/settings_commands.h"

namespace rdk {

SettingEffects setting_effects(AppShell& shell, const Platform& platform);

}  // namespace rdk
