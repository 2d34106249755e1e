// The tray on Ayatana AppIndicator: the icon "main-tray" with the brand image and
// the menu. AppIndicator reports no clicks on the icon itself: a click opens the
// menu, which holds 打开工作台.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "core/ui_executor.h"
#include "shell/tray_items.h"

namespace rdk {

class GtkTray {
 public:
  explicit GtkTray(TrayItems items) : items_(std::move(items)) {}

  SharedTrayItems& items() { return items_; }

  // Shows or hides the icon from any thread but the UI thread: the UI thread does
  // the change under the lock; the caller waits for it holding no lock.
  Status change_visibility(UiExecutor& ui, bool visible);

 private:
  SharedTrayItems items_;
};

// What a chosen menu item does, given its id; runs on the UI thread.
using TrayChoiceHandler = std::function<void(std::string_view id)>;

// Builds the menu and the icon; the icon starts shown when `visible`.
Result<std::unique_ptr<GtkTray>> create_tray(const TrayChoiceHandler& on_choice, bool visible);

}  // namespace rdk
