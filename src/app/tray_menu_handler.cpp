#include "app/tray_menu_handler.h"

#include <string>

#include "app/console_tray.h"

namespace rdk {

void on_tray_menu_choice(std::string_view id, AppShell& shell, ConsoleShows& console, BlockingPool& pool,
                         manager::WorkbenchManager& manager) {
  if (id == "connect" || id == "disconnect") {
    // The panel runs the flow; the tray only brings it forward and tells it.
    shell.show_main_window();
    if (shell.main_window_exists()) (void)shell.emit("tray-action", std::string(id));
  } else if (id == "console") {
    start_open_console_from_tray(shell, console, pool, manager);
  } else if (id == "open") {
    shell.show_main_window();
  } else if (id == "quit") {
    shell.quit();
  }
}

}  // namespace rdk
