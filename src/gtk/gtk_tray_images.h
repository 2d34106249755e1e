// The tray's monochrome images of the connection state: symbolic SVG icons, so that
// tray hosts that recolour symbolic icons draw them in the panel's own colour and
// any scale stays sharp. Hosts that draw them as they are get them light on a dark
// desktop and dark on a light one. Told apart by shape: a solid link between the
// computer and the phone (connected), a dotted one (connecting), a cross (offline).
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "platform/tray.h"

namespace rdk {

// The icon name of a state's image ("roamdesk-tray-connected-symbolic"); the
// brand image is "roamdesk-tray".
std::string tray_image_name(TrayImage image);

// The SVG of a state's image, drawn in the grey `shade` (0 black to 255 white).
std::string tray_state_svg(TrayImage image, int shade);

// Writes the three state images into `dir` as "<name>.svg", light when `dark_desktop`.
Status write_tray_state_images(const std::filesystem::path& dir, bool dark_desktop);

}  // namespace rdk
