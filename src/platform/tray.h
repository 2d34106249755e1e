// The platform seam for the tray: the icon and the menu items that change after
// start-up. Touched on the UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace rdk {

// What the tray icon shows: the app's full-colour image, or a monochrome image of
// the connection state, told apart by shape.
enum class TrayImage { Brand, Connected, Connecting, Offline };

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual Status set_visible(bool visible) = 0;
  virtual Status set_image(TrayImage image) = 0;
};

class TrayMenuItem {
 public:
  virtual ~TrayMenuItem() = default;
  // `rgba`: size × size pixels, 4 bytes each (red, green, blue, alpha, not premultiplied).
  virtual Status set_image(const std::vector<uint8_t>& rgba, int size) = 0;
  virtual Status set_text(const std::string& text) = 0;
  virtual Status set_enabled(bool enabled) = 0;
};

}  // namespace rdk
