// The user-facing native texts that name the platform or a place of its
// desktop: the macOS texts exactly as the product has them and the Linux
// wording, side by side (the panel's share is ui/src/runtime/platform.ts).
// A failure text that ends in "：" is followed by its cause.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace rdk {

struct PlatformTexts {
  // Neither the system-wide nor the per-user daemon token file exists.
  std::string_view no_daemon_token;
  // The tray icon could not be changed or made.
  std::string_view tray_unresponsive;
  std::string_view tray_icon_failed;
  // The start-at-login registration failed.
  std::string_view login_item_register_failed;
  std::string_view login_item_unregister_failed;
};

inline constexpr PlatformTexts kMacTexts{
    .no_daemon_token = "读不到 daemon API token（/Library/.../Roamdesk/v2 与 ~/.roamdesk/v2 均无）："
                       "请先安装并启动 roamdesk-daemon（App 内「安装后台服务」或 roamdesk up）",
    .tray_unresponsive = "菜单栏图标无响应",
    .tray_icon_failed = "菜单栏图标创建失败：",
    .login_item_register_failed = "SMAppService 注册失败：",
    .login_item_unregister_failed = "SMAppService 注销失败：",
};

inline constexpr PlatformTexts kLinuxTexts{
    .no_daemon_token = "读不到 daemon API token（/var/lib/roamdesk/v2 与 ~/.roamdesk/v2 均无）："
                       "请先安装并启动 roamdesk-daemon（App 内「安装后台服务」或 roamdesk up）",
    .tray_unresponsive = "系统托盘图标无响应",
    .tray_icon_failed = "系统托盘图标创建失败：",
    .login_item_register_failed = "开机自动启动项写入失败：",
    .login_item_unregister_failed = "开机自动启动项移除失败：",
};

// This build's texts, chosen by `platform_name()` as the panel chooses its own.
inline const PlatformTexts& platform_texts() {
  return platform_name() == "linux" ? kLinuxTexts : kMacTexts;
}

}  // namespace rdk
