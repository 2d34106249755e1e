// The tray on Ayatana AppIndicator: the icon "main-tray" with the brand image and
// the menu. AppIndicator reports no clicks on the icon itself: a click opens the
// menu, which holds 打开工作台.
#pragma once

#include <memory>

#include "app_shell.h"
#include "lib/command_surface.h"
#include "lib/shell/tray_items.h"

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

// Builds the menu and the icon, hides the icon when "trayVisible" is false.
Result<std::unique_ptr<GtkTray>> create_tray(AppShell& shell, CommandSurface& surface);

}  // namespace rdk
