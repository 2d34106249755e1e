#include "app/console_tray.h"

#include "console/port_probe.h"
#include "manager/manager_runner.h"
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

TrayConsoleTarget tray_console_target(const Json& config) {
  const Json ui = ui_record(config);
  const uint16_t port = workbench_port(config);
  const std::string base = "http://localhost:" + std::to_string(port) + "/";
  const bool has_token = ui.is_object() && ui.contains("autoLoginToken") && ui["autoLoginToken"].is_string() &&
                         !ui["autoLoginToken"].get<std::string>().empty();
  if (!has_token) return {port, base};
  return {port, base + "api/auth/auto?ticket=" + ui["autoLoginToken"].get<std::string>()};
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

void open_console_from_tray(AppShell& shell, ConsoleShows& console, BlockingPool& pool) {
  open_console_from_tray(shell, console, pool, [] { return manager::run_manager({"start"}); });
}

void start_open_console_from_tray(AppShell& shell, ConsoleShows& console, BlockingPool& pool) {
  pool.submit(
      [&shell, &console, &pool]() -> Result<Json> {
        open_console_from_tray(shell, console, pool);
        return nullptr;
      },
      [&shell](const Result<Json>& opened) {
        if (!opened) show_tray_console_error(shell, opened.error());
      });
}

}  // namespace rdk
