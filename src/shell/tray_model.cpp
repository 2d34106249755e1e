#include "shell/tray_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "texts.h"

namespace rdk {

Rgb status_color(std::string_view state) {
  static constexpr std::pair<std::string_view, Rgb> colors[] = {
      {"p2p", {10, 138, 95}},
      {"relay", {123, 201, 111}},
      {"connecting", {178, 106, 0}},
      {"error", {255, 107, 74}},
  };
  for (const auto& [key, color] : colors) {
    if (key == state) return color;
  }
  return kOfflineColor;
}

std::vector<uint8_t> status_dot(Rgb color) {
  std::vector<uint8_t> pixels;
  pixels.reserve(kStatusDotSize * kStatusDotSize * 4);
  for (int y = 0; y < kStatusDotSize; ++y) {
    for (int x = 0; x < kStatusDotSize; ++x) {
      // Single precision on purpose: the edge pixels' alpha depends on it.
      const float dx = static_cast<float>(x) - 17.5f;
      const float dy = static_cast<float>(y) - 17.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(15.5f - d, 0.0f, 1.0f) * 255.0f;
      pixels.insert(pixels.end(), {color.red, color.green, color.blue, static_cast<uint8_t>(a)});
    }
  }
  return pixels;
}

TrayImage tray_image(std::string_view state, bool shows_state) {
  if (!shows_state) return TrayImage::Brand;
  if (state == "p2p" || state == "relay") return TrayImage::Connected;
  if (state == "connecting") return TrayImage::Connecting;
  return TrayImage::Offline;
}

const std::vector<TrayMenuEntry>& tray_menu() {
  static const std::vector<TrayMenuEntry> menu = {
      {"status", text::tray_status_offline(), false},
      {"", "", false},
      {"connect", text::tray_connect(), true},
      {"disconnect", text::tray_disconnect(), false},
      {"console", text::tray_open_workbench(), true},
      {"", "", false},
      {"open", text::tray_open_main_window(), true},
      {"quit", text::tray_quit(), true},
  };
  return menu;
}

}  // namespace rdk
