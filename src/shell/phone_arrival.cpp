#include "shell/phone_arrival.h"

#include <string>

#include "texts.h"

namespace rdk {

std::optional<DesktopNotice> PhoneArrivalRule::on_tray_state(std::string_view state, std::string_view status_text,
                                                             bool main_window_visible) {
  const bool phone_here = state == "p2p" || state == "relay";
  // The first push only tells where things stand: a phone already there did not just join.
  const bool arrived = phone_here && phone_here_ == false;
  phone_here_ = phone_here;
  if (!arrived || main_window_visible) return std::nullopt;
  return DesktopNotice{"phone-arrived", text::notice_phone_joined_title(), text::notice_phone_joined_body(status_text)};
}

}  // namespace rdk
