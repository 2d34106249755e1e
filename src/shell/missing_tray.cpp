#include "shell/missing_tray.h"

#include "build_settings.h"

namespace rdk {

std::optional<DesktopNotice> MissingTrayRule::window_hidden() {
  if (host_ != false || told_) return std::nullopt;
  told_ = true;
  const std::string product = build::kProductName;
  return DesktopNotice{"tray-missing", product + " 仍在运行",
                       "这个桌面没有托盘图标。在应用列表中再次打开 " + product + "，即可回到主面板。"};
}

}  // namespace rdk
