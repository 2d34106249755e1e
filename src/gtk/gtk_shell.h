// The running Linux shell: the web context, the main window with its bridge,
// the console window and the tray, behind the AppShell seam. Built on the UI
// thread when the application starts; lives until the process ends.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string_view>

#include "core/command_surface.h"
#include "gtk/gtk_main_window.h"
#include "platform/app_shell.h"
#include "shell/bridge.h"
#include "shell/launch_mode.h"
#include "shell/tray_items.h"

namespace rdk {

// What the program hands the shell: the UI thread's executor and the command
// surface it built, the command bodies to plug once the windows and the tray
// stand (the settings' start values go with them), and what the tray's menu items do.
struct ShellWiring {
  UiExecutor& ui;
  CommandSurface& surface;
  std::function<void(AppShell&, SharedTrayItems&)> plug_commands;
  std::function<void(std::string_view id, AppShell&)> on_tray_choice;
};

class GtkConsoleWindow;
class GtkDesktopNotices;
class GtkTray;
class GtkWindowVisibility;

class GtkShell final : public AppShell {
 public:
  GtkShell(GtkApplication* app, LaunchMode mode, ShellWiring wiring);
  ~GtkShell() override;

  // The start-up hook; an error ends the process.
  Status start();

  void show_main_window() override;
  bool main_window_exists() override { return main_.window != nullptr; }
  bool main_window_visible() override;
  std::optional<std::chrono::steady_clock::time_point> main_window_shown_since() override;
  void notify(const DesktopNotice& notice) override;
  Status emit(const std::string& event, const Json& payload) override;
  ConsoleWindow& console() override;
  Status set_tray_visible(bool visible) override;
  void quit() override;

 private:
  void present_main_window();

  GtkApplication* app_;
  LaunchMode mode_;
  ShellWiring wiring_;
  UiExecutor& ui_;
  Bridge bridge_;
  WebKitWebContext* context_ = nullptr;
  MainWindow main_;
  std::unique_ptr<GtkConsoleWindow> console_;
  std::unique_ptr<GtkTray> tray_;
  std::unique_ptr<GtkDesktopNotices> notices_;
  std::unique_ptr<GtkWindowVisibility> main_visibility_;  // after notices_, which it tells of hides
};

}  // namespace rdk
