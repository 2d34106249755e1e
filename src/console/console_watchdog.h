// The console watchdog: one per console window, started by the first show and
// re-targeted by every later one, so an earlier URL (with an expired auto-login
// ticket) is never loaded again. Every period it checks the workbench port and
// repairs the page: loads the URL when the workbench came up or back, reloads an
// "Offline" page, loads the URL again when the page failed or got stuck (never
// while it is still loading), and recovers an auto-login stuck on
// /api/auth/auto (first by clearing the workbench's local storage, later by
// sending the page to "/"). Each load goes only where this user's workbench
// listens (`pinned_console_url`). Its loop runs on the blocking pool and ends
// when the console window is gone.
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

inline constexpr const char* kStuckTitle = "RDK_STUCK_ON_TRANSFER";

struct WatchdogTiming {
  std::chrono::milliseconds period = std::chrono::seconds(5);
  // A page load unfinished for this long counts as stuck.
  std::chrono::milliseconds stuck_after = std::chrono::seconds(30);
};

// The script evaluated in the console page at each check.
std::string watchdog_check_script(bool purged);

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
  void load(const Target& target, std::string_view why);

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

// Clears the local storage the webviews keep for the host of `url`, through the
// web engine, so that the main panel's own stored data stays.
void purge_console_local_storage(ConsoleWindow& console, const std::string& url);

}  // namespace rdk
