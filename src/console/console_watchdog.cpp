#include "console/console_watchdog.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "console/console_url.h"
#include "console/page_load.h"
#include "console/port_probe.h"
#include "console/workbench_address.h"
#include "core/log.h"

namespace rdk {

std::string watchdog_check_script(bool purged) {
  const std::string step = purged ? "setTimeout(function(){location.replace('/');},3000);"
                                  : "document.title='" + std::string(kStuckTitle) + "';";
  return "if(document.body&&document.body.textContent.trim().indexOf('Offline')===0){location.reload();}"
         "if(location.pathname.indexOf('/api/auth/auto')===0){" + step + "}";
}

void purge_console_local_storage(ConsoleWindow& console, const std::string& url_text) {
  Result<ConsoleUrl> url = parse_console_url(url_text);
  if (!url || url.value().host.empty()) return;
  log::info("console", "stuck auto-login: local storage of " + url.value().host + " cleared");
  console.clear_local_storage(url.value().host);
}

namespace {

struct Target {
  std::string url;
  uint16_t port = 0;
  uint64_t generation = 0;  // counts the shows
};

// A window's watchdog as the shows see it.
struct Watchdog {
  Target target;
  std::condition_variable retargeted;
};

// One watchdog per console window; the lock guards the map and every target.
std::mutex watchdogs_mutex;
std::map<ConsoleWindow*, std::shared_ptr<Watchdog>> watchdogs;

// The window's new watchdog, or nothing when it has one already, which now watches `url`.
std::shared_ptr<Watchdog> claim(ConsoleWindow& console, const std::string& url, uint16_t port) {
  std::lock_guard lock(watchdogs_mutex);
  std::shared_ptr<Watchdog>& slot = watchdogs[&console];
  if (slot) {
    slot->target = {url, port, slot->target.generation + 1};
    slot->retargeted.notify_all();
    return nullptr;
  }
  slot = std::make_shared<Watchdog>();
  slot->target = {url, port, 1};
  return slot;
}

// Waits one period; a show in the meantime starts the period afresh, so the new
// page gets a whole period before its first check. Gives the target to check.
Target wait_period(Watchdog& watchdog, std::chrono::milliseconds period) {
  std::unique_lock lock(watchdogs_mutex);
  for (;;) {
    const uint64_t before = watchdog.target.generation;
    if (!watchdog.retargeted.wait_for(lock, period, [&] { return watchdog.target.generation != before; })) {
      return watchdog.target;
    }
  }
}

// Ends the watchdog unless a show re-targeted it after `checked` was read (that
// show may have built the window anew).
bool retire(ConsoleWindow& console, const Target& checked) {
  std::lock_guard lock(watchdogs_mutex);
  auto found = watchdogs.find(&console);
  if (found->second->target.generation != checked.generation) return false;
  watchdogs.erase(found);
  return true;
}

// Loads the target's URL unless a show has re-targeted the watchdog since it
// was read, and only where this user's workbench listens: the port may have
// changed hands since the show. The lock is held across the navigation (the UI
// thread never takes it), so a show's own navigation always comes last.
void load(ConsoleWindow& console, const Watchdog& watchdog, const Target& target, std::string_view why) {
  const Result<std::string> pinned = pinned_console_url(target.url);
  if (!pinned) {
    log::warning("console", "watchdog leaves the workbench page: " + pinned.error());
    return;
  }
  std::lock_guard lock(watchdogs_mutex);
  if (watchdog.target.generation != target.generation) return;
  log::info("console", "watchdog reloads the workbench page: " + std::string(why));
  PAGE_LOAD.started();
  (void)console.navigate(pinned.value());
}

void watch(AppShell& shell, Watchdog& watchdog, WatchdogTiming timing) {
  ConsoleWindow& console = shell.console();
  uint64_t seen = 0;
  bool purged = false;
  bool up = true;
  for (;;) {
    const Target target = wait_period(watchdog, timing.period);
    if (target.generation != seen) {  // a show: a new page, a new pass
      seen = target.generation;
      purged = false;
      up = true;
    }
    if (!console.exists()) {
      if (retire(console, target)) return;
      continue;
    }
    if (!port_answers(target.port)) {
      up = false;
      continue;
    }
    if (!up) load(console, watchdog, target, "its port answers again");
    console.evaluate(watchdog_check_script(purged));
    // The title shows the mark of an earlier check: evaluation does not wait for the page.
    if (!purged && console.title() == kStuckTitle) {
      purge_console_local_storage(console, target.url);
      load(console, watchdog, target, "after clearing a stuck auto-login");
      purged = true;
      up = true;
      continue;
    }
    if (PAGE_LOAD.failed_or_stuck(timing.stuck_after)) load(console, watchdog, target, "the page failed or is stuck");
    up = true;
  }
}

}  // namespace

void watch_console(AppShell& shell, const std::string& url, uint16_t port, WatchdogTiming timing) {
  std::shared_ptr<Watchdog> watchdog = claim(shell.console(), url, port);
  if (!watchdog) return;
  // Nobody joins the watchdog: it ends with the console window. A refused
  // thread leaves the window unwatched until the next show tries again.
  try {
    std::thread([&shell, watchdog, timing] { watch(shell, *watchdog, timing); }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(watchdogs_mutex);
    watchdogs.erase(&shell.console());
  }
}

void run_console_watchdog(AppShell& shell, const std::string& url, uint16_t port, WatchdogTiming timing) {
  std::shared_ptr<Watchdog> watchdog = claim(shell.console(), url, port);
  if (watchdog) watch(shell, *watchdog, timing);
}

}  // namespace rdk
