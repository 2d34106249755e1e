// The running Linux shell: the web context, the main window with its bridge,
// the console window and the tray, behind the AppShell seam. Built on the UI
// thread when the application starts; lives until the process ends.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "app_shell.h"
#include "gtk_main_window.h"
#include "linux_ui_executor.h"
#include "lib/command_surface.h"
#include "lib/shell/bridge.h"
#include "lib/shell/launch_mode.h"

namespace rdk {

class GtkConsoleWindow;
class GtkTray;

class GtkShell final : public AppShell {
 public:
  GtkShell(GtkApplication* app, LaunchMode mode);
  ~GtkShell() override;

  // The start-up hook; an error ends the process.
  Status start();

  void show_main_window() override;
  bool main_window_exists() override { return main_.window != nullptr; }
  Status emit(const std::string& event, const Json& payload) override;
  ConsoleWindow& console() override;
  void quit() override;

 private:
  void present_main_window();

  GtkApplication* app_;
  LaunchMode mode_;
  LinuxUiExecutor ui_;
  CommandSurface surface_;
  Bridge bridge_;
  WebKitWebContext* context_ = nullptr;
  MainWindow main_;
  std::unique_ptr<GtkConsoleWindow> console_;
  std::unique_ptr<GtkTray> tray_;
};

}  // namespace rdk
