#include "console/console_window.h"

#include "console/console_url.h"
#include "console/port_probe.h"
#include "console/website_data.h"
#include "console/workbench_address.h"
#include "core/log.h"

namespace rdk {

Status ConsoleShows::show_console_window(const std::string& url_text) {
  Result<ConsoleUrl> url = parse_console_url(url_text);
  if (!url) return url.failure();
  const uint16_t port = url.value().port;
  // The port only: the URL may carry the auto-login ticket.
  log::info("console", "console window shown for port " + std::to_string(port));
  remove_console_service_workers();

  if (console_.exists()) {
    console_.unminimize();
    console_.show();
    if (Status focused = console_.focus(); !focused) return focused;
  }
  wait_console_tcp(port);
  // Only a workbench that listens can be checked, and nothing is loaded before.
  Result<std::string> pinned = pinned_console_url(url.value().text);
  if (!pinned) return pinned.failure();
  console_.page_load().started();
  if (!console_.exists()) {
    if (Status built = console_.create(pinned.value()); !built) return built;
    watchdog_.watch(pinned.value(), port);
    return {};
  }
  watchdog_.watch(pinned.value(), port);
  return console_.navigate(pinned.value());
}

}  // namespace rdk
