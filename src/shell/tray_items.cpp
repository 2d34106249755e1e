#include "shell/tray_items.h"

#include "shell/tray_model.h"

namespace rdk {

Status SharedTrayItems::with_items(const std::function<Status(TrayItems&)>& use) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return Failure{"poisoned lock: another task failed inside"};
  try {
    return use(items_);
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

Status update_tray(SharedTrayItems& shared, const Json& args) {
  const bool connected = args["connected"].get<bool>();
  const bool daemon_ok = args["daemonOk"].get<bool>();
  const Rgb color = status_color(args["state"].get<std::string>());
  const std::string text = "状态：" + args["statusText"].get<std::string>();
  return shared.with_items([&](TrayItems& items) -> Status {
    if (Status s = items.status_item->set_image(status_dot(color), kStatusDotSize); !s) return s;
    if (Status s = items.status_item->set_text(text); !s) return s;
    if (Status s = items.connect_item->set_enabled(connect_enabled(daemon_ok, connected)); !s) return s;
    return items.disconnect_item->set_enabled(disconnect_enabled(daemon_ok, connected));
  });
}

}  // namespace rdk
