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
  wait_console_tcp(port, port_wait_);
  // Only a workbench that listens can be checked, and nothing is loaded before.
  Result<std::optional<std::string>> pinned = pinned_console_url(url.value().text);
  if (!pinned) return pinned.failure();
  if (!pinned.value()) return leave_load_to_watchdog(url.value().text, port);
  const std::string& address_url = *pinned.value();
  console_.page_load().started();
  if (!console_.exists()) {
    if (Status built = console_.create(address_url); !built) return built;
    watchdog_.watch(address_url, port);
    return {};
  }
  watchdog_.watch(address_url, port);
  return console_.navigate(address_url);
}

// Nobody listens yet (a workbench slow to start): the window stands on an empty
// page, or on the page it had, and the watchdog loads the URL where this user's
// workbench listens once the port answers.
Status ConsoleShows::leave_load_to_watchdog(const std::string& url, uint16_t port) {
  log::info("console", "nothing listens on port " + std::to_string(port) + " yet: the watchdog loads the page later");
  if (!console_.exists()) {
    console_.page_load().started();
    if (Status built = console_.create("about:blank"); !built) return built;
  }
  watchdog_.watch(url, port, /*loaded=*/false);
  return {};
}

}  // namespace rdk
