#include "console/console_watchdog.h"

#include <utility>

#include "console/console_url.h"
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

ConsoleWatchdog::ConsoleWatchdog(ConsoleWindow& console, BlockingPool& pool, WatchdogTiming timing)
    : console_(console), pool_(pool), timing_(timing) {}

ConsoleWatchdog::~ConsoleWatchdog() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !running_; });
}

void ConsoleWatchdog::watch(const std::string& url, uint16_t port, bool loaded) {
  if (!claim(url, port, loaded)) return;
  pool_.submit(
      [this]() -> Result<Json> {
        loop();
        return nullptr;
      },
      [this](const Result<Json>& ran) {
        if (!ran) ended();  // never ran, or threw
      });
}

void ConsoleWatchdog::run(const std::string& url, uint16_t port, bool loaded) {
  if (claim(url, port, loaded)) loop();
}

// Points the watchdog at `url`; true when no loop runs, which the caller then starts.
bool ConsoleWatchdog::claim(const std::string& url, uint16_t port, bool loaded) {
  std::lock_guard lock(mutex_);
  target_ = {url, port, loaded, target_.generation + 1};
  changed_.notify_all();
  return !std::exchange(running_, true);
}

// Waits one period; a show in the meantime starts the period afresh, so the new
// page gets a whole period before its first check. Gives the target to check,
// or nothing when the watchdog goes away.
std::optional<ConsoleWatchdog::Target> ConsoleWatchdog::wait_period() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const uint64_t before = target_.generation;
    const bool retargeted =
        changed_.wait_for(lock, timing_.period, [&] { return stopping_ || target_.generation != before; });
    if (stopping_) return std::nullopt;
    if (!retargeted) return target_;
  }
}

// Ends the loop unless a show re-targeted it after `checked` was read (that
// show may have built the window anew).
bool ConsoleWatchdog::retire(const Target& checked) {
  std::lock_guard lock(mutex_);
  if (target_.generation != checked.generation) return false;
  running_ = false;
  changed_.notify_all();
  return true;
}

void ConsoleWatchdog::ended() {
  std::lock_guard lock(mutex_);
  running_ = false;
  changed_.notify_all();
}

// Loads the target's URL unless a show has re-targeted the watchdog since it
// was read, and only where this user's workbench listens: the port may have
// changed hands since the show. The lock is held across the navigation (the UI
// thread never takes it), so a show's own navigation always comes last.
void ConsoleWatchdog::load(const Target& target, std::string_view why) {
  const Result<std::optional<std::string>> pinned = pinned_console_url(target.url);
  if (!pinned) {
    log::warning("console", "watchdog leaves the workbench page: " + pinned.error());
    return;
  }
  if (!pinned.value()) {
    log::info("console", "watchdog leaves the workbench page: nobody listens on its port");
    return;
  }
  std::lock_guard lock(mutex_);
  if (target_.generation != target.generation) return;
  log::info("console", "watchdog reloads the workbench page: " + std::string(why));
  console_.page_load().started();
  (void)console_.navigate(*pinned.value());
}

void ConsoleWatchdog::loop() {
  uint64_t seen = 0;
  bool purged = false;
  bool up = true;
  for (;;) {
    const std::optional<Target> target = wait_period();
    if (!target) return ended();
    if (target->generation != seen) {  // a show: a new page, a new pass
      seen = target->generation;
      purged = false;
      up = target->loaded;
    }
    if (!console_.exists()) {
      if (retire(*target)) return;
      continue;
    }
    if (!port_answers(target->port)) {
      up = false;
      continue;
    }
    if (!up) load(*target, target->loaded ? "its port answers again" : "its port answers");
    console_.evaluate(watchdog_check_script(purged));
    // The title shows the mark of an earlier check: evaluation does not wait for the page.
    if (!purged && console_.title() == kStuckTitle) {
      purge_console_local_storage(console_, target->url);
      load(*target, "after clearing a stuck auto-login");
      purged = true;
      up = true;
      continue;
    }
    if (console_.page_load().failed_or_stuck(timing_.stuck_after)) load(*target, "the page failed or is stuck");
    up = true;
  }
}

}  // namespace rdk
