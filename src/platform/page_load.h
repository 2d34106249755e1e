// The console page's load: the console window owns it and its webview reports to
// it on the UI thread; the watchdog reads it to tell a page that failed or got
// stuck from one still loading.
#pragma once

#include <chrono>
#include <mutex>

namespace rdk {

class ConsolePageLoad {
 public:
  using Clock = std::chrono::steady_clock;

  // A load began: every load the webview starts, and the shows' and the
  // watchdog's own navigations (marked before they are asked for).
  void started(Clock::time_point now = Clock::now());
  // The load failed. The webview then shows its error page, whose own load is
  // not counted as a new one: the page stays failed until the next load.
  void failed();
  void finished();

  // Finished without failing.
  bool loaded() const;
  // Failed, or still unfinished `stuck_after` after it started.
  bool failed_or_stuck(Clock::duration stuck_after, Clock::time_point now = Clock::now()) const;

 private:
  mutable std::mutex mutex_;
  Clock::time_point started_at_{};
  bool finished_ = false;
  bool failed_ = false;
  bool error_page_next_ = false;
};

}  // namespace rdk
