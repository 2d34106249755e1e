#include "shell/link_notices.h"

#include <string>
#include <utility>

#include "texts.h"

namespace rdk {

std::optional<DesktopNotice> LinkNoticeRule::on_tray_state(const TrayStateArgs& push, bool main_window_visible,
                                                           Clock::time_point now) {
  const bool phone_here = push.state == "p2p" || push.state == "relay";
  const uint32_t ends_asked = push.link_ends_asked.value_or(0);
  const bool tell = push.desktop_notices.value_or(true) && !main_window_visible;
  // The first push only tells where things stand: a phone already there did not just join.
  const std::optional<bool> was_here = std::exchange(phone_here_, phone_here);
  const bool data_plane_ran = std::exchange(data_plane_ran_, push.data_plane_up);
  if (phone_here && was_here != true) ends_asked_when_up_ = ends_asked;
  if (phone_here && was_here == false && tell) {
    return DesktopNotice{"phone-arrived", text::notice_phone_joined_title(),
                         text::notice_phone_joined_body(push.status_text)};
  }
  if (phone_here || was_here != true) return std::nullopt;
  // The link went down. One the user asked for is no news.
  if (ends_asked != ends_asked_when_up_ || !tell) return std::nullopt;
  if (last_lost_told_ && now - *last_lost_told_ < kLinkLostQuiet) return std::nullopt;
  last_lost_told_ = now;
  // "error": the background service no longer answers, so the status text says only that.
  const bool service_stopped = !push.daemon_ok && data_plane_ran;
  return DesktopNotice{"phone-lost", text::notice_phone_lost_title(),
                       service_stopped ? text::notice_phone_lost_daemon_body() : push.status_text};
}

}  // namespace rdk
