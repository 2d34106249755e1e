// `TrayItems`: the tray icon and its three live menu items, behind one lock.
// The lock is taken on the UI thread only. A holder that fails (throws) leaves
// the items poisoned: later users get "poisoned lock: another task failed inside".
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/command_surface.h"
#include "platform/app_shell.h"
#include "core/result.h"
#include "platform/tray.h"
#include "shell/tray_model.h"
#include "shell/tray_state.h"

namespace rdk {

// What `update_tray` last set in full.
struct TrayLine {
  TrayImage image;
  Rgb color;
  std::string text;
  bool connect_enabled;
  bool disconnect_enabled;
  bool operator==(const TrayLine&) const = default;
};

struct TrayItems {
  std::unique_ptr<TrayIcon> tray;
  std::unique_ptr<TrayMenuItem> status_item;
  std::unique_ptr<TrayMenuItem> connect_item;
  std::unique_ptr<TrayMenuItem> disconnect_item;
  std::optional<TrayLine> shown;  // nothing while unknown, and after a failed update
};

class SharedTrayItems {
 public:
  explicit SharedTrayItems(TrayItems items) : items_(std::move(items)) {}

  // Runs `use` with the items under the lock.
  Status with_items(const std::function<Status(TrayItems&)>& use);

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  TrayItems items_;
};

// The command `update_tray`: the icon's image, the status line's dot
// and text, and whether 连接 and 断开 can be chosen. Stops at the first failing
// change; the changes before it stay. Only what differs from the last full
// update is redrawn: the panel sends a state only when it changed, but a reloaded
// page, or a push sent again after a failure, repeats the last one.
Status update_tray(SharedTrayItems& shared, const TrayStateArgs& args);

// The commands plug_tray_commands plugs.
std::vector<CommandSpec> tray_commands();

// `update_tray`, which also tells of the phone's link joining or dropping through
// `shell` (LinkNoticeRule).
void plug_tray_commands(CommandSurface& surface, SharedTrayItems& tray, AppShell& shell);

}  // namespace rdk
