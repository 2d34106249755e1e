// Desktop notifications (GLib's GNotification) and what the shell does when the
// session shows no tray: it follows the tray host (TrayHostWatch), applies
// MissingTrayRule to the main window's hides it is told of, and sends the
// notices. Choosing a notification runs the app action "show-main-window".
// Lives on the UI thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "gtk/gtk_tray_host.h"
#include "platform/app_shell.h"
#include "shell/missing_tray.h"

namespace rdk {

class GtkDesktopNotices {
 public:
  GtkDesktopNotices(GtkApplication* app, bool at_login, std::function<void()> show_main_window);

  // The main window was hidden: without a tray to bring it back, the user is told how.
  void main_window_hidden();
  void send(const DesktopNotice& notice);

 private:
  GtkApplication* app_;
  std::function<void()> show_main_window_;
  MissingTrayRule missing_tray_;
  std::unique_ptr<TrayHostWatch> host_watch_;
};

}  // namespace rdk
