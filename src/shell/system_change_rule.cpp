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
      held_back_ = false;  // the wake covers it
      if (std::exchange(asleep_, true)) return std::nullopt;
      return SystemChange::sleep;
    case SystemEvent::woke:
      return woke(at);
    case SystemEvent::network_changed:
      // The network goes down as the system falls asleep; the wake covers it.
      if (asleep_) return std::nullopt;
      if (at.steady - last_told_ < kNetworkBurst) {
        held_back_ = !starting_;
        return std::nullopt;
      }
      return network_told(at);
  }
  return std::nullopt;
}

std::optional<std::chrono::steady_clock::time_point> SystemChangeRule::burst_end() const {
  if (!held_back_) return std::nullopt;
  return last_told_ + kNetworkBurst;
}

std::optional<SystemChange> SystemChangeRule::on_burst_end(SystemMoment at) {
  if (!held_back_ || asleep_ || at.steady - last_told_ < kNetworkBurst) return std::nullopt;
  return network_told(at);
}

std::optional<SystemChange> SystemChangeRule::network_told(SystemMoment at) {
  starting_ = false;
  held_back_ = false;
  last_told_ = at.steady;
  return SystemChange::network;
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
  starting_ = false;
  held_back_ = false;
  // The network settling after the resume is the wake's burst (told at its
  // end), and the next poll measures the clocks from here, not from before the
  // sleep.
  last_told_ = at.steady;
  last_poll_ = at;
  return SystemChange::wake;
}

}  // namespace rdk
