#include "shell/system_change_rule.h"

#include <utility>

namespace rdk {

const char* system_change_name(SystemChange change) {
  switch (change) {
    case SystemChange::sleep:
      return "sleep";
    case SystemChange::wake:
      return "wake";
    case SystemChange::network:
      return "network";
  }
  return "";
}

SystemMoment SystemMoment::now() {
  return {std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
}

std::optional<SystemChange> SystemChangeRule::on_event(SystemEvent event, SystemMoment at) {
  switch (event) {
    case SystemEvent::going_to_sleep:
      if (std::exchange(asleep_, true)) return std::nullopt;
      return SystemChange::sleep;
    case SystemEvent::woke:
      return woke(at);
    case SystemEvent::network_changed:
      // The network goes down as the system falls asleep; the wake covers it.
      if (asleep_ || at.steady - last_told_ < kNetworkBurst) return std::nullopt;
      last_told_ = at.steady;
      return SystemChange::network;
  }
  return std::nullopt;
}

std::optional<SystemChange> SystemChangeRule::on_status_poll(SystemMoment at) {
  const SystemMoment previous = std::exchange(last_poll_, at);
  // A poll between the resume and logind's word of it: the wake is told then.
  if (asleep_) return std::nullopt;
  const auto wall_ahead = (at.wall - previous.wall) - (at.steady - previous.steady);
  if (wall_ahead <= kSleepClockJump) return std::nullopt;
  return woke(at);
}

std::optional<SystemChange> SystemChangeRule::woke(SystemMoment at) {
  asleep_ = false;
  // The network settling after the resume is part of the wake, and the next
  // poll measures the clocks from here, not from before the sleep.
  last_told_ = at.steady;
  last_poll_ = at;
  return SystemChange::wake;
}

}  // namespace rdk
