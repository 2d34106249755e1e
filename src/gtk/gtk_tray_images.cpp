#include "gtk/gtk_tray_images.h"

#include <glib.h>

#include <cstdio>

#include "core/g_ptr.h"
#include "platform/platform_texts.h"

namespace rdk {

namespace {

// 16 × 16, filled shapes only (GTK recolours the fills of symbolic icons, not strokes):
// a monitor on its stand at the left, a phone at the right, the link between them.
constexpr const char* kDevices =
    R"svg(<path fill-rule="evenodd" d="M1 2h6a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1H1a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1z)svg"
    R"svg(M1.5 3.5v4h5v-4zM3 9h2v2h2v1.5H1V11h2z"/>)svg"
    R"svg(<path fill-rule="evenodd" d="M13 2h2a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1h-2a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1z)svg"
    R"svg(M13 3.5v7h2v-7z"/>)svg";

// The link, in the 4 px between the monitor and the phone, at the screen's middle.
const char* link_shape(TrayImage image) {
  switch (image) {
    case TrayImage::Connected:
      return R"svg(<rect x="8" y="4.5" width="4" height="2"/>)svg";
    case TrayImage::Connecting:
      return R"svg(<circle cx="9" cy="5.5" r="0.75"/><circle cx="11" cy="5.5" r="0.75"/>)svg";
    case TrayImage::Offline:
    case TrayImage::Brand:
      break;
  }
  return R"svg(<rect x="8.25" y="4.85" width="3.5" height="1.3" transform="rotate(45 10 5.5)"/>)svg"
         R"svg(<rect x="8.25" y="4.85" width="3.5" height="1.3" transform="rotate(-45 10 5.5)"/>)svg";
}

}  // namespace

std::string tray_image_name(TrayImage image) {
  switch (image) {
    case TrayImage::Connected: return "roamdesk-tray-connected-symbolic";
    case TrayImage::Connecting: return "roamdesk-tray-connecting-symbolic";
    case TrayImage::Offline: return "roamdesk-tray-offline-symbolic";
    case TrayImage::Brand: break;
  }
  return "roamdesk-tray";
}

std::string tray_state_svg(TrayImage image, int shade) {
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", shade, shade, shade);
  return std::string(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)svg") +
         R"svg(<g fill=")svg" + colour + R"svg(">)svg" + kDevices + link_shape(image) + "</g></svg>\n";
}

Status write_tray_state_images(const std::filesystem::path& dir, bool dark_desktop) {
  const int shade = dark_desktop ? 0xee : 0x33;
  for (TrayImage image : {TrayImage::Connected, TrayImage::Connecting, TrayImage::Offline}) {
    const std::string file = (dir / (tray_image_name(image) + ".svg")).string();
    const std::string svg = tray_state_svg(image, shade);
    GError* failed = nullptr;
    if (!g_file_set_contents(file.c_str(), svg.c_str(), static_cast<gssize>(svg.size()), &failed)) {
      const g_ptr<GError, g_error_free> error{failed};
      return Failure{platform_texts().tray_icon_failed(error->message)};
    }
  }
  return {};
}

}  // namespace rdk
