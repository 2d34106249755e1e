// Desktop notifications (GLib's GNotification) and what the shell does when the
// session shows no tray: it follows the main window's visibility and the tray host
// (TrayHostWatch), applies MissingTrayRule, and sends the notices. Choosing a
// notification runs the app action "show-main-window". Lives on the UI thread,
// except `main_window_visible`, which any thread may read.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>

#include "gtk/gtk_tray_host.h"
#include "platform/app_shell.h"
#include "shell/missing_tray.h"

namespace rdk {

class GtkDesktopNotices {
 public:
  GtkDesktopNotices(GtkApplication* app, GtkWindow* main_window, bool at_login, std::function<void()> show_main_window);

  bool main_window_visible() const { return main_visible_; }
  void send(const DesktopNotice& notice);

 private:
  void follow_main_window();
  void update_visibility();

  GtkApplication* app_;
  GtkWindow* main_window_;
  std::function<void()> show_main_window_;
  MissingTrayRule missing_tray_;
  std::unique_ptr<TrayHostWatch> host_watch_;
  std::atomic<bool> main_visible_ = false;
};

}  // namespace rdk
