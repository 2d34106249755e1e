#include "app/system_changes.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/log.h"

namespace rdk {

SystemChanges::SystemChanges(AppShell& shell) : shell_(shell) {
  events_ = watch_system_events([this](SystemEvent event) {
    std::optional<SystemChange> change;
    {
      std::lock_guard lock(mutex_);
      change = rule_.on_event(event, SystemMoment::now());
      time_burst_end();
    }
    tell(change);
  });
}

SystemChanges::~SystemChanges() {
  events_.reset();
  if (burst_timer_ != 0) g_source_remove(burst_timer_);
}

void SystemChanges::note_status_poll() {
  std::optional<SystemChange> change;
  {
    std::lock_guard lock(mutex_);
    change = rule_.on_status_poll(SystemMoment::now());
  }
  // Told before the request goes out: the page hears of the wake before this
  // poll's reply, while it still holds what it saw before the sleep.
  tell(change);
}

void SystemChanges::tell(std::optional<SystemChange> change) {
  if (!change) return;
  // Counted before the page hears of it, so the workbench check it runs sees the wake.
  if (*change == SystemChange::wake) ++wakes_;
  log::info("system", std::string("system change: ") + system_change_name(*change));
  (void)shell_.emit("system-changed", system_change_name(*change));
}

void SystemChanges::time_burst_end() {
  const auto due = rule_.burst_end();
  if (!due || burst_timer_ != 0) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
  burst_timer_ = g_timeout_add(static_cast<guint>(std::max<int64_t>(wait.count(), 0)), burst_ended, this);
}

int SystemChanges::burst_ended(void* data) {
  auto& changes = *static_cast<SystemChanges*>(data);
  std::optional<SystemChange> change;
  {
    std::lock_guard lock(changes.mutex_);
    changes.burst_timer_ = 0;
    change = changes.rule_.on_burst_end(SystemMoment::now());
    changes.time_burst_end();
  }
  changes.tell(change);
  return G_SOURCE_REMOVE;
}

}  // namespace rdk
