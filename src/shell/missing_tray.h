// A desktop without a tray host (no StatusNotifier host on the session bus) shows
// no tray icon, so the main window is the only way in. Then a launch at login shows
// the main window after all, and the first time the window hides the user learns
// once how to bring it back (the launcher: a second launch brings the window forward).
// The host may come and go while the app runs.
#pragma once

#include <chrono>
#include <optional>

#include "platform/app_shell.h"

namespace rdk {

// How long a launch at login waits for a tray host: desktops start their panel and
// the autostart entries side by side.
inline constexpr std::chrono::seconds kLoginTrayHostWait{3};

class MissingTrayRule {
 public:
  explicit MissingTrayRule(bool at_login) : at_login_(at_login) {}

  // What the session bus says, first answer and every change.
  void host_changed(bool present) { host_ = present; }

  // The wait of a launch at login is over: true when the main window must show
  // (no host is known by then).
  bool login_wait_over() const { return at_login_ && host_ != true; }

  // The main window was hidden: the one notice, when there is no host to get back by.
  std::optional<DesktopNotice> window_hidden();

 private:
  bool at_login_;
  std::optional<bool> host_;  // nothing until the bus has answered
  bool told_ = false;
};

}  // namespace rdk
