// The system's sleeps, wakes and network changes, told to the main page as the
// application-wide event "system-changed" ("sleep", "wake" or "network"), so
// that the panel looks again at once instead of at its next poll;
// shell/system_change_rule decides what is told.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/app_shell.h"
#include "platform/system_events.h"
#include "shell/system_change_rule.h"

namespace rdk {

class SystemChanges {
 public:
  // Starts watching the system for `shell`'s pages; on the UI thread. The
  // system's reports may come until the process ends, so this lives as long.
  explicit SystemChanges(AppShell& shell);
  ~SystemChanges();
  SystemChanges(const SystemChanges&) = delete;
  SystemChanges& operator=(const SystemChanges&) = delete;

  // A daemon_status request begins: the panel's 5 s poll beats through here,
  // which shows a sleep in the clocks where logind cannot tell of it. Any thread.
  void note_status_poll();

  // How often the system woke since the watch began.
  uint64_t wakes() const { return wakes_; }

 private:
  void tell(std::optional<SystemChange> change);
  // Sets the timer for the end of a burst that held a change back; on the UI
  // thread, with the lock held.
  void time_burst_end();
  static int burst_ended(void* data);  // the timer's callback

  AppShell& shell_;
  std::mutex mutex_;
  SystemChangeRule rule_{SystemMoment::now()};
  std::atomic<uint64_t> wakes_{0};
  unsigned burst_timer_ = 0;  // the glib source of the pending burst end, or 0
  std::unique_ptr<SystemEventWatch> events_;  // last: stops first
};

}  // namespace rdk
