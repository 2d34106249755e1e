#include "app/system_changes.h"

#include <atomic>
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

}  // namespace

void watch_system_changes(AppShell& shell) {
  auto* watch = new Watch(shell);
  watch->events = watch_system_events([watch](SystemEvent event) {
    std::optional<SystemChange> change;
    {
      std::lock_guard lock(watch->mutex);
      change = watch->rule.on_event(event, SystemMoment::now());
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
