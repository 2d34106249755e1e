#include "console/console_watchdog.h"

#include <optional>
#include <string_view>
#include <utility>

#include "console/console_url.h"
#include "console/workbench_address.h"
#include "core/log.h"

namespace rdk {

namespace {

constexpr std::string_view kAutoLoginPath = "/api/auth/auto";

// Asked of the page: the workbench shows a text that begins with "Offline" when it lost its server.
constexpr const char* kOfflineQuestion = "!!document.body&&document.body.textContent.trim().indexOf('Offline')===0";

bool on_auto_login(const std::optional<std::string>& page) {
  if (!page) return false;
  const Result<ConsoleUrl> url = parse_console_url(*page);
  return url && url.value().path.starts_with(kAutoLoginPath);
}

}  // namespace

void purge_console_local_storage(ConsoleWindow& console, const std::string& page) {
  Result<ConsoleUrl> url = parse_console_url(page);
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

// Loads `url` where this user's workbench listens (the port may have changed
// hands since the show), unless a show has re-targeted the watchdog since
// `target` was read.
void ConsoleWatchdog::load(const Target& target, const std::string& url, std::string_view why) {
  const Result<std::optional<std::string>> pinned = pinned_console_url(url);
  if (!pinned) {
    log::warning("console", "watchdog leaves the workbench page: " + pinned.error());
    return;
  }
  if (!pinned.value()) {
    log::info("console", "watchdog leaves the workbench page: nobody listens on its port");
    return;
  }
  go(target, *pinned.value(), std::string("watchdog reloads the workbench page: ") + std::string(why));
}

// Navigates to `url` unless a show has re-targeted the watchdog since `target`
// was read. The lock is held across the navigation (the UI thread never takes
// it), so a show's own navigation always comes last.
void ConsoleWatchdog::go(const Target& target, const std::string& url, const std::string& why) {
  std::lock_guard lock(mutex_);
  if (target_.generation != target.generation) return;
  log::info("console", why);
  console_.page_load().started();
  (void)console_.navigate(url);
}

void ConsoleWatchdog::loop() {
  uint64_t seen = 0;
  bool purged = false;
  bool stuck = false;  // the page was on the auto-login path at the previous check
  bool up = true;      // this user's workbench listened at the previous check
  for (;;) {
    const std::optional<Target> target = wait_period();
    if (!target) return ended();
    if (target->generation != seen) {  // a show: a new page, a new pass
      seen = target->generation;
      purged = false;
      stuck = false;
      up = target->loaded;
    }
    if (!console_.exists()) {
      if (retire(*target)) return;
      continue;
    }
    const std::optional<std::string> page = console_.uri();
    // The workbench went away and another user took its address: the page
    // would send them its cookies with every request.
    if (page && listened_by_others(*page)) {
      go(*target, "about:blank", "watchdog leaves the workbench page: another user listens on its address");
      up = false;
      continue;
    }
    const Result<std::optional<std::string>> pinned = pinned_console_url(target->url);
    if (!pinned || !pinned.value()) {
      up = false;
      continue;
    }
    const std::string& address_url = *pinned.value();
    if (!up) {
      up = true;
      go(*target, address_url,
         target->loaded ? "watchdog reloads the workbench page: it listens again"
                        : "watchdog loads the workbench page: it listens");
      continue;
    }
    if (on_auto_login(page)) {
      if (purged) {
        if (const std::optional<std::string> home = origin_root(*page)) load(*target, *home, "auto-login still stuck");
        continue;
      }
      if (std::exchange(stuck, true)) {
        purge_console_local_storage(console_, *page);
        go(*target, address_url, "watchdog reloads the workbench page: after clearing a stuck auto-login");
        purged = true;
        stuck = false;
        continue;
      }
    } else {
      stuck = false;
    }
    if (page && console_.ask(kOfflineQuestion) == "true") {
      load(*target, *page, "the page says it is offline");
      continue;
    }
    if (console_.page_load().failed_or_stuck(timing_.stuck_after)) {
      go(*target, address_url, "watchdog reloads the workbench page: the page failed or is stuck");
    }
  }
}

}  // namespace rdk
