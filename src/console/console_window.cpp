#include "console/console_window.h"

#include "console/console_url.h"
#include "core/log.h"
#include "console/console_watchdog.h"
#include "console/page_load.h"
#include "console/port_probe.h"
#include "console/website_data.h"
#include "console/workbench_address.h"

namespace rdk {

Status show_console_window(AppShell& shell, const std::string& url_text) {
  Result<ConsoleUrl> url = parse_console_url(url_text);
  if (!url) return url.failure();
  const uint16_t port = url.value().port;
  // The port only: the URL may carry the auto-login ticket.
  log::info("console", "workbench window shown for port " + std::to_string(port));
  remove_console_service_workers();

  ConsoleWindow& console = shell.console();
  if (console.exists()) {
    console.unminimize();
    console.show();
    if (Status focused = console.focus(); !focused) return focused;
  }
  wait_console_tcp(port);
  // Only a workbench that listens can be checked, and nothing is loaded before.
  Result<std::string> pinned = pinned_console_url(url.value().text);
  if (!pinned) return pinned.failure();
  PAGE_LOAD.started();
  if (!console.exists()) {
    if (Status built = console.create(pinned.value()); !built) return built;
    watch_console(shell, pinned.value(), port);
    return {};
  }
  watch_console(shell, pinned.value(), port);
  return console.navigate(pinned.value());
}

Status console_open(AppShell& shell, const std::string& url) { return show_console_window(shell, url); }

}  // namespace rdk
