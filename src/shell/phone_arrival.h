// When to tell the user that a phone joined: the state the panel mirrors into the
// tray (`update_tray`) turned to a connected phone, over P2P or a relay, while the
// main window was out of sight. One notice per arrival: repeats of the state and a
// switch between the two paths are not arrivals.
#pragma once

#include <optional>
#include <string_view>

#include "platform/app_shell.h"

namespace rdk {

class PhoneArrivalRule {
 public:
  // Every state the panel pushes, with the status model's text for it ("P2P 直连").
  std::optional<DesktopNotice> on_tray_state(std::string_view state, std::string_view status_text,
                                             bool main_window_visible);

 private:
  std::optional<bool> phone_here_;  // nothing before the first push
};

}  // namespace rdk
