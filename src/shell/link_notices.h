// When to tell the user about the phone's link, from the states the panel mirrors
// into the tray (`update_tray`), and only while the main window is out of sight:
// - joined: the state turned to a connected phone, over P2P or a relay. Repeats of
//   the state and a switch between the two paths are not arrivals.
// - lost: the state left a connected phone for any other without the user asking
//   (the panel counts each end the user asks for: 断开, a sign-out, a restart for a
//   new binding). A flapping link tells it once: a drop within 30 s of the last
//   told one stays quiet.
// Nothing at all while the panel says desktop notices are off.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "shell/tray_state.h"
#include "platform/app_shell.h"

namespace rdk {

inline constexpr std::chrono::seconds kLinkLostQuiet{30};

class LinkNoticeRule {
 public:
  using Clock = std::chrono::steady_clock;

  // Every state the panel pushes, with the status model's text for it ("P2P 直连").
  std::optional<DesktopNotice> on_tray_state(const TrayStateArgs& push, bool main_window_visible, Clock::time_point now);

 private:
  std::optional<bool> phone_here_;  // nothing before the first push
  bool data_plane_ran_ = false;          // as the last push said
  uint32_t ends_asked_when_up_ = 0;      // the panel's count when the link last came up
  std::optional<Clock::time_point> last_lost_told_;
};

}  // namespace rdk
