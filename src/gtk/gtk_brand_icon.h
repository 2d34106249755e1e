// The app's 32 × 32 full-colour menu-bar image (in points, drawn with as many pixels as
// the display's scale asks), drawn here: a near-black rounded
// square with a computer and a phone in light strokes joined by a coral line.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "core/result.h"

namespace rdk {

inline constexpr int kBrandIconSize = 32;

// A new pixbuf of the image, `scale` pixels to a point (the caller owns it).
GdkPixbuf* draw_brand_icon(int scale);

// Writes the image as "<dir>/roamdesk-tray.png" for icon-theme lookups.
Status write_brand_icon(const std::filesystem::path& dir, int scale);

}  // namespace rdk
