// What the app's switches do beyond config.json: start at login follows
// "autostart", the tray icon "trayVisible". A switch without an effect here
// ("autoOpenConsole") is only read by the panel.
#pragma once

#include "platform/app_shell.h"
#include "platform/platform.h"
#include "settings/settings_commands.h"

namespace rdk {

SettingEffects setting_effects(AppShell& shell, const Platform& platform);

}  // namespace rdk
