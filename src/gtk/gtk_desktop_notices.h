// Desktop notifications (GLib's GNotification) and what the shell does when the
// session shows no tray: it follows the main window's visibility and the tray host
// (TrayHostWatch), applies MissingTrayRule, and sends the notices. Choosing a
// notification runs the app action "show-main-window". Lives on the UI thread,
// except `main_window_visible` and `main_window_shown_since`, which any thread may read.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "gtk/gtk_tray_host.h"
#include "platform/app_shell.h"
#include "shell/missing_tray.h"

namespace rdk {

class GtkDesktopNotices {
 public:
  GtkDesktopNotices(GtkApplication* app, GtkWindow* main_window, bool at_login, std::function<void()> show_main_window);

  bool main_window_visible() const { return shown_since_ != kNotShown; }
  std::optional<std::chrono::steady_clock::time_point> main_window_shown_since() const;
  void send(const DesktopNotice& notice);

 private:
  void follow_main_window();
  void update_visibility();

  GtkApplication* app_;
  GtkWindow* main_window_;
  std::function<void()> show_main_window_;
  MissingTrayRule missing_tray_;
  std::unique_ptr<TrayHostWatch> host_watch_;
  // Steady-clock ticks when the main window last became visible, or kNotShown.
  using Ticks = std::chrono::steady_clock::rep;
  static constexpr Ticks kNotShown = std::numeric_limits<Ticks>::min();
  std::atomic<Ticks> shown_since_ = kNotShown;
};

}  // namespace rdk
