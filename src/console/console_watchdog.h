// The console watchdog: one per console window, started by the first show and
// re-targeted by every later one, so an earlier URL (with an expired auto-login
// ticket) is never loaded again. Every period it checks who listens, not just
// that something answers: a page whose address another user's program took is
// left for a blank one, since it would send that program its cookies. Then it
// repairs the page: loads the URL when this user's workbench came up or back,
// reloads an "Offline" page, loads the URL again when the page failed or got
// stuck (never while it is still loading), and recovers an auto-login stuck on
// /api/auth/auto (first by clearing the local storage of the address it was
// loaded from, later by sending the page to "/"). Every load is the watchdog's
// own navigation, and goes only where this user's workbench listens
// (`pinned_console_url`); where the page is, it reads from the webview, not from
// anything the page could set. Its loop runs on the blocking pool and ends when
// the console window is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/blocking_pool.h"
#include "platform/app_shell.h"

namespace rdk {

struct WatchdogTiming {
  std::chrono::milliseconds period = std::chrono::seconds(5);
  // A page load unfinished for this long counts as stuck.
  std::chrono::milliseconds stuck_after = std::chrono::seconds(30);
};

class ConsoleWatchdog {
 public:
  ConsoleWatchdog(ConsoleWindow& console, BlockingPool& pool, WatchdogTiming timing = {});
  // Ends the loop at its next wake and waits for it.
  ~ConsoleWatchdog();
  ConsoleWatchdog(const ConsoleWatchdog&) = delete;
  ConsoleWatchdog& operator=(const ConsoleWatchdog&) = delete;

  // Re-targets the loop at `url`, or starts one on the pool when none runs.
  // Returns at once. A task the pool cannot run leaves the window unwatched
  // until the next show tries again. `loaded` tells whether the show loaded
  // `url`; when not, the loop loads it as soon as the port answers.
  void watch(const std::string& url, uint16_t port, bool loaded = true);
  // The same, but a new loop runs on the calling thread until the window is
  // gone (for tests).
  void run(const std::string& url, uint16_t port, bool loaded = true);

 private:
  struct Target {
    std::string url;
    uint16_t port = 0;
    bool loaded = true;
    uint64_t generation = 0;  // counts the shows
  };

  bool claim(const std::string& url, uint16_t port, bool loaded);
  void loop();
  std::optional<Target> wait_period();
  bool retire(const Target& checked);
  void ended();
  void load(const Target& target, const std::string& url, std::string_view why);
  void go(const Target& target, const std::string& url, const std::string& why);

  ConsoleWindow& console_;
  BlockingPool& pool_;
  const WatchdogTiming timing_;
  // Guards the members below.
  std::mutex mutex_;
  std::condition_variable changed_;
  Target target_;
  bool running_ = false;
  bool stopping_ = false;
};

// Clears the local storage the webviews keep for the host of `page` (the
// address the stuck page was loaded from), through the web engine, so that the
// main panel's own stored data stays.
void purge_console_local_storage(ConsoleWindow& console, const std::string& page);

}  // namespace rdk
