#include "app/system_changes.h"

#include <string>

#include "core/log.h"

namespace rdk {

SystemChanges::SystemChanges(AppShell& shell) : shell_(shell) {
  events_ = watch_system_events([this](SystemEvent event) {
    std::optional<SystemChange> change;
    {
      std::lock_guard lock(mutex_);
      change = rule_.on_event(event, SystemMoment::now());
    }
    tell(change);
  });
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

}  // namespace rdk
