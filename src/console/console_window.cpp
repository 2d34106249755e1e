#include "console/console_window.h"

#include "console/console_url.h"
#include "core/log.h"
#include "console/console_watchdog.h"
#include "console/page_load.h"
#include "console/port_probe.h"
#include "console/website_data.h"

namespace rdk {

Status show_console_window(AppShell& shell, const std::string& url_text) {
  Result<ConsoleUrl> url = parse_console_url(url_text);
  if (!url) return url.failure();
  const uint16_t port = url.value().port;
  // The port only: the URL may carry the auto-login ticket.
  log::info("console", "workbench window shown for port " + std::to_string(port));
  remove_console_service_workers();

  ConsoleWindow& console = shell.console();
  if (!console.exists()) {
    PAGE_LOAD.started();
    if (Status built = console.create(url.value().text); !built) return built;
    wait_console_tcp(port);
    watch_console(shell, url.value().text, port);
    return {};
  }
  console.unminimize();
  console.show();
  if (Status focused = console.focus(); !focused) return focused;
  wait_console_tcp(port);
  PAGE_LOAD.started();
  watch_console(shell, url.value().text, port);
  return console.navigate(url.value().text);
}

Status console_open(AppShell& shell, const std::string& url) { return show_console_window(shell, url); }

}  // namespace rdk
