#include "shell/event_listeners.h"

namespace rdk {

uint32_t EventListeners::listen(const std::string& event) {
  listeners_.emplace(event, next_id_);
  return next_id_++;
}

void EventListeners::unlisten(const std::string& event, uint32_t id) {
  auto [first, last] = listeners_.equal_range(event);
  for (auto it = first; it != last; ++it) {
    if (it->second == id) {
      listeners_.erase(it);
      return;
    }
  }
}

bool EventListeners::has_listeners(const std::string& event) const { return listeners_.contains(event); }

void EventListeners::clear() { listeners_.clear(); }

}  // namespace rdk
