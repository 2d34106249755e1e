// What the tray shows, independent of any toolkit: the menu, the status colours
// and the status dot image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.h"

namespace rdk {

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// The colour of a status key, matched exactly; grey for anything unknown.
Rgb status_color(std::string_view state);

inline constexpr int kStatusDotSize = 36;

// A 36 × 36 RGBA image (not premultiplied, rows top to bottom): every pixel
// carries `color`; alpha draws a disc of radius 15.5 with a one-pixel soft edge.
std::vector<uint8_t> status_dot(Rgb color);

struct TrayMenuEntry {
  std::string_view id;  // empty for a separator
  std::string text;     // in the app's language
  bool enabled;
};

// The menu, top to bottom, as it is at start-up.
const std::vector<TrayMenuEntry>& tray_menu();

inline constexpr std::string_view kTrayIconId = "main-tray";
inline constexpr Rgb kOfflineColor{102, 102, 102};

// The icon's image for a state key, matched exactly: the app's image unless the
// icon is to show the state ("trayShowsState").
TrayImage tray_image(std::string_view state, bool shows_state);

// The enabled states of 连接 and 断开 for the daemon's reachability and the data plane.
inline bool connect_enabled(bool daemon_ok, bool data_plane_up) { return daemon_ok && !data_plane_up; }
inline bool disconnect_enabled(bool daemon_ok, bool data_plane_up) { return daemon_ok && data_plane_up; }

}  // namespace rdk
