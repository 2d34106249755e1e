// Which application-wide events the main page listens to, so that an event is
// delivered only to a page that subscribed. Listener numbers come from here.
// Used on the UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace rdk {

class EventListeners {
 public:
  uint32_t listen(const std::string& event);
  void unlisten(const std::string& event, uint32_t id);
  bool has_listeners(const std::string& event) const;
  // A new page starts with no listeners.
  void clear();

 private:
  std::multimap<std::string, uint32_t> listeners_;
  uint32_t next_id_ = 1;
};

}  // namespace rdk
