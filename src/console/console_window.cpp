#include "console/console_window.h"

#include "console/console_url.h"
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
  } else {
    // On screen at once, on an empty page: nothing is sent anywhere before the owner check below.
    console_.page_load().started();
    if (Status built = console_.create("about:blank"); !built) return built;
  }
  Result<std::optional<std::string>> pinned = wait_for_workbench(url.value().text, port_wait_);
  if (!pinned) return pinned.failure();
  if (!pinned.value()) {
    log::info("console", "nothing listens on port " + std::to_string(port) + " yet: the watchdog loads the page later");
    watchdog_.watch(url.value().text, port, /*loaded=*/false);
    return {};
  }
  console_.page_load().started();
  watchdog_.watch(url.value().text, port);
  return console_.navigate(*pinned.value());
}

}  // namespace rdk
