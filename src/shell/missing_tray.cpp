#include "shell/missing_tray.h"

#include "build_settings.h"
#include "texts.h"

namespace rdk {

std::optional<DesktopNotice> MissingTrayRule::window_hidden() {
  if (host_ != false || told_) return std::nullopt;
  told_ = true;
  return DesktopNotice{"tray-missing", text::notice_tray_missing_title(build::kProductName),
                       text::notice_tray_missing_body(build::kProductName)};
}

}  // namespace rdk
