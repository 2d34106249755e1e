// The app's 32 × 32 full-colour menu-bar image, drawn here: a near-black rounded
// square with a computer and a phone in light strokes joined by a coral line.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "core/result.h"

namespace rdk {

inline constexpr int kBrandIconSize = 32;

// A new pixbuf of the image (the caller owns it).
GdkPixbuf* draw_brand_icon();

// Writes the image as "<dir>/roamdesk-tray.png" for icon-theme lookups.
Status write_brand_icon(const std::filesystem::path& dir);

}  // namespace rdk
