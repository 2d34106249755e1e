// The user-facing native texts that name the platform or a place of its
// desktop: the macOS texts exactly as the product has them and the Linux
// wording, side by side (the panel's share is ui/src/runtime/platform.ts).
// Each is a text of the catalog (texts.h), in the app's language.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "texts.h"

namespace rdk {

struct PlatformTexts {
  // Neither the system-wide nor the per-user daemon token file exists.
  std::string (*no_daemon_token)();
  // The tray icon could not be changed or made.
  std::string (*tray_unresponsive)();
  std::string (*tray_icon_failed)(std::string_view cause);
  // The start-at-login registration failed.
  std::string (*login_item_register_failed)(std::string_view cause);
  std::string (*login_item_unregister_failed)(std::string_view cause);
};

inline constexpr PlatformTexts kMacTexts{
    .no_daemon_token = text::mac_no_daemon_token,
    .tray_unresponsive = text::mac_tray_unresponsive,
    .tray_icon_failed = text::mac_tray_icon_failed,
    .login_item_register_failed = text::mac_login_item_register_failed,
    .login_item_unregister_failed = text::mac_login_item_unregister_failed,
};

inline constexpr PlatformTexts kLinuxTexts{
    .no_daemon_token = text::linux_no_daemon_token,
    .tray_unresponsive = text::linux_tray_unresponsive,
    .tray_icon_failed = text::linux_tray_icon_failed,
    .login_item_register_failed = text::linux_login_item_register_failed,
    .login_item_unregister_failed = text::linux_login_item_unregister_failed,
};

// This build's texts, chosen by `platform_name()` as the panel chooses its own.
inline const PlatformTexts& platform_texts() {
  return platform_name() == "linux" ? kLinuxTexts : kMacTexts;
}

}  // namespace rdk
