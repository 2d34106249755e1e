#include "console/console_watchdog.h"

#include <thread>

#include "console/console_url.h"
#include "console/console_window.h"
#include "console/port_probe.h"
#include "console/website_data.h"

namespace rdk {

std::string watchdog_check_script(bool purged) {
  const std::string step = purged ? "setTimeout(function(){location.replace('/');},3000);"
                                  : "document.title='" + std::string(kStuckTitle) + "';";
  return "if(document.body&&document.body.textContent.trim().indexOf('Offline')===0){location.reload();}"
         "if(location.pathname.indexOf('/api/auth/auto')===0){" + step + "}";
}

namespace {

void load(ConsoleWindow& console, const std::string& url_text) {
  Result<ConsoleUrl> url = parse_console_url(url_text);
  if (url) (void)console.navigate(url.value().text);
}

}  // namespace

void run_console_watchdog(AppShell& shell, const std::string& url, uint16_t port, std::chrono::milliseconds period) {
  ConsoleWindow& console = shell.console();
  bool purged = false;
  for (;;) {  // one pass per purged state
    bool up = true;
    const std::string check = watchdog_check_script(purged);
    for (;;) {
      std::this_thread::sleep_for(period);
      if (!console.exists()) return;
      if (!port_answers(port)) {
        up = false;
        continue;
      }
      if (!up) load(console, url);
      console.evaluate(check);
      // The title shows the mark of an earlier check: evaluation does not wait for the page.
      if (!purged && console.title() == kStuckTitle) {
        purge_console_local_storage();
        load(console, url);
        purged = true;
        break;
      }
      if (!PAGE_LOADED) load(console, url);
      up = true;
    }
  }
}

void spawn_console_watchdog(AppShell& shell, const std::string& url, uint16_t port) {
  // Nobody joins a watchdog: it ends with the console window. A refused thread
  // leaves the window unwatched, which is no worse than before the show.
  try {
    std::thread([&shell, url, port] { run_console_watchdog(shell, url, port); }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace rdk
