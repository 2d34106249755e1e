#include "app/system_changes.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <memory>
#include <mutex>
#include <string>

#include "core/log.h"
#include "platform/system_events.h"
#include "shell/system_change_rule.h"

namespace rdk {

namespace {

struct Watch {
  explicit Watch(AppShell& shell) : shell(shell) {}

  AppShell& shell;
  std::mutex mutex;
  SystemChangeRule rule{SystemMoment::now()};
  bool burst_timer = false;  // set for the rule's burst end
  std::unique_ptr<SystemEventWatch> events;
};

// Set once and never freed: the system's reports may come until the process ends.
std::atomic<Watch*> watching{nullptr};
std::atomic<uint64_t> wakes{0};

void tell(Watch& watch, std::optional<SystemChange> change) {
  if (!change) return;
  // Counted before the page hears of it, so the workbench check it runs sees the wake.
  if (*change == SystemChange::wake) ++wakes;
  log::info("system", std::string("system change: ") + system_change_name(*change));
  (void)watch.shell.emit("system-changed", system_change_name(*change));
}

gboolean burst_ended(gpointer data);

// Sets the timer for the end of a burst that held a change back; on the UI
// thread, with the watch's lock held.
void time_burst_end(Watch& watch) {
  const auto due = watch.rule.burst_end();
  if (!due || watch.burst_timer) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
  watch.burst_timer = true;
  g_timeout_add(static_cast<guint>(std::max<int64_t>(wait.count(), 0)), burst_ended, &watch);
}

gboolean burst_ended(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  std::optional<SystemChange> change;
  {
    std::lock_guard lock(watch.mutex);
    watch.burst_timer = false;
    change = watch.rule.on_burst_end(SystemMoment::now());
    time_burst_end(watch);
  }
  tell(watch, change);
  return G_SOURCE_REMOVE;
}

}  // namespace

void watch_system_changes(AppShell& shell) {
  auto* watch = new Watch(shell);
  watch->events = watch_system_events([watch](SystemEvent event) {
    std::optional<SystemChange> change;
    {
      std::lock_guard lock(watch->mutex);
      change = watch->rule.on_event(event, SystemMoment::now());
      time_burst_end(*watch);
    }
    tell(*watch, change);
  });
  watching = watch;
}

void note_status_poll() {
  Watch* watch = watching;
  if (!watch) return;
  std::optional<SystemChange> change;
  {
    std::lock_guard lock(watch->mutex);
    change = watch->rule.on_status_poll(SystemMoment::now());
  }
  // Told before the request goes out: the page hears of the wake before this
  // poll's reply, while it still holds what it saw before the sleep.
  tell(*watch, change);
}

uint64_t system_wakes() { return wakes; }

}  // namespace rdk
