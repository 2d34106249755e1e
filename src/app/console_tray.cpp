#include "app/console_tray.h"

#include <glib.h>

#include "console/port_probe.h"
#include "core/g_ptr.h"
#include "settings/settings.h"

namespace rdk {

namespace {

Json ui_record(const Json& config) { return config.is_object() ? config.value("ui", Json()) : Json(); }

// The panel comes forward and shows why the workbench did not open.
void show_tray_console_error(AppShell& shell, const std::string& text) {
  shell.show_main_window();
  if (shell.main_window_exists()) (void)shell.emit("tray-console-error", text);
}

}  // namespace

// The panel's rule (localConsoleUrl in ui/src/model/connection-info.ts): the ticket
// as encodeURIComponent writes it, which keeps A-Z a-z 0-9 - _ . ! ~ * ' ( ) and
// writes upper-case hex for every other byte.
std::string auto_login_url(uint16_t port, const std::string& ticket) {
  const std::string base = "http://localhost:" + std::to_string(port);
  if (ticket.empty()) return base;
  g_ptr<char, g_free> encoded(g_uri_escape_string(ticket.c_str(), "!~*'()", FALSE));
  return base + "/api/auth/auto?ticket=" + encoded.get();
}

TrayConsoleTarget tray_console_target(const Json& config) {
  const Json ui = ui_record(config);
  const uint16_t port = workbench_port(config);
  const bool has_token = ui.is_object() && ui.contains("autoLoginToken") && ui["autoLoginToken"].is_string();
  return {port, auto_login_url(port, has_token ? ui["autoLoginToken"].get<std::string>() : "")};
}

void open_console_from_tray(AppShell& shell, ConsoleShows& console, BlockingPool& pool, const WorkbenchStart& start,
                            PortWait wait) {
  const Result<Json> started = run_blocking(pool, start);
  const TrayConsoleTarget target = tray_console_target(read_user_config());
  if (!started) {
    // Already running workbenches refuse a second start: accept one that answers.
    const Result<Json> answered = run_blocking(pool, [port = target.port, wait]() -> Result<Json> {
      if (wait_for_port(port, wait)) return true;
      return Failure{"workbench port closed"};
    });
    if (!answered) {
      show_tray_console_error(shell, started.error());
      return;
    }
  }
  if (Status shown = console.show_console_window(target.url); !shown) show_tray_console_error(shell, shown.error());
}

void start_open_console_from_tray(AppShell& shell, ConsoleShows& console, BlockingPool& pool,
                                  manager::WorkbenchManager& manager) {
  pool.submit(
      [&shell, &console, &pool, &manager]() -> Result<Json> {
        open_console_from_tray(shell, console, pool, [&manager] { return manager.run({"start"}); });
        return nullptr;
      },
      [&shell](const Result<Json>& opened) {
        if (!opened) show_tray_console_error(shell, opened.error());
      });
}

}  // namespace rdk
