#include "app/setting_effects.h"

#include "settings/autostart.h"

namespace rdk {

SettingEffects setting_effects(AppShell& shell, const Platform& platform) {
  return {{"autostart", [&platform](bool) { return sync_autostart(platform); }},
          {"trayVisible", [&shell](bool visible) { return shell.set_tray_visible(visible); }}};
}

}  // namespace rdk
