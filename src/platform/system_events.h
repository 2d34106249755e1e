// What the system says that may leave everything the app shows out of date:
// it is going to sleep, it woke, its network changed.
#pragma once

#include <functional>
#include <memory>

namespace rdk {

enum class SystemEvent { going_to_sleep, woke, network_changed };

// Watching goes on until this is destroyed.
class SystemEventWatch {
 public:
  virtual ~SystemEventWatch() = default;
};

// Starts watching; call on the UI thread, where `report` then runs with each
// event as the system tells it (bursts and repeats included). What the system
// cannot tell (no system bus, no sleep service, no network monitor) reports
// nothing, and its absence is logged once.
std::unique_ptr<SystemEventWatch> watch_system_events(std::function<void(SystemEvent)> report);

}  // namespace rdk
