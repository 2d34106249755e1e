#include "settings/autostart.h"

#include "platform/macos/mac_launch_agent.h"
#include "platform/platform_texts.h"
#include "settings/settings.h"

namespace rdk {

namespace {

Status write_launch_agent(const Platform& p) {
  auto running = p.executable_path();
  if (!running) return running.failure();
  return mac::write_launch_agent(running.value());
}

}  // namespace

Status sync_autostart(const Platform& p) {
  const bool enabled = app_setting_bool("autostart");
  mac::remove_legacy_launch_agent();
  if (!enabled) {
    if (p.is_old_macos()) return {};
    Status unregistered = p.login_item_unregister();
    if (!unregistered) {
      return Failure{platform_texts().login_item_unregister_failed(unregistered.error())};
    }
    return {};
  }
  if (p.is_old_macos()) return write_launch_agent(p);
  if (p.login_item_enabled()) return {};
  Status registered = p.login_item_register();
  if (!registered) return Failure{platform_texts().login_item_register_failed(registered.error())};
  return {};
}

}  // namespace rdk
