// The program and the one composition root: its command line, the log, then the
// long-lived services, each built once here and handed to whoever uses it (the
// daemon client, the command surface on the UI thread's executor, the console
// window's shows, the system-change watch), and the window shell (GTK) with every
// command body and the tray's menu actions. --help, --version and --diagnostics
// are answered before any toolkit starts, so they need no display; every other
// argument leaves an ordinary launch. The settings' start values are applied once
// the commands are plugged, by the same effects their changes run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/app_commands.h"
#include "app/command_line.h"
#include "app/daemon_places.h"
#include "app/diagnostics_bundle.h"
#include "app/setting_effects.h"
#include "app/system_changes.h"
#include "app/tray_menu_handler.h"
#include "build_settings.h"
#include "core/environment.h"
#include "core/heap.h"
#include "core/language.h"
#include "core/log.h"
#include "gtk/gtk_application.h"
#include "gtk/gtk_versions.h"
#include "platform/system_facts.h"
#include "platform/linux/linux_ui_executor.h"

namespace {

bool verbose_asked(const rdk::CommandLine& line) {
  return line.verbose || rdk::environment_variable("ROAMDESK_LOG") == "debug";
}

// Desktop launchers pass arguments of their own; none of them stops a start.
void note_unknown_arguments(const rdk::CommandLine& line) {
  for (const std::string& arg : line.unknown) {
    rdk::log::info("app", "argument \"" + arg + "\" is none of the app's options; an ordinary launch");
  }
}

int write_bundle(const rdk::CommandLine& line, const rdk::daemon::DaemonClient& daemon,
                 rdk::manager::WorkbenchManager& manager) {
  std::error_code ec;
  rdk::BlockingPool pool;
  auto written = rdk::write_diagnostics_bundle(rdk::bundle_path(line.diagnostics_file, std::filesystem::current_path(ec)),
                                               {pool, daemon, manager, rdk::toolkit_versions()});
  rdk::log::flush();
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  std::printf("%s\n", written.value().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  rdk::limit_heap_arenas();
  rdk::set_app_language(rdk::language_from_environment(std::getenv));
  const rdk::CommandLine line = rdk::read_command_line({argv + 1, argv + argc});
  switch (line.action) {
    case rdk::CommandLine::Action::Help:
      std::fputs(rdk::usage_text().c_str(), stdout);
      return 0;
    case rdk::CommandLine::Action::Version:
      std::printf("%s %s\n", rdk::build::kProductName, rdk::build::kVersion);
      return 0;
    case rdk::CommandLine::Action::Diagnostics:
    case rdk::CommandLine::Action::RunApp:
      break;
  }
  rdk::log::start({.folder = rdk::log_folder(), .verbose = verbose_asked(line)});
  note_unknown_arguments(line);
  rdk::daemon::DaemonClient daemon(rdk::daemon_places());
  const rdk::Platform& platform = rdk::platform();
  rdk::manager::WorkbenchManager manager(platform);
  if (line.action == rdk::CommandLine::Action::Diagnostics) return write_bundle(line, daemon, manager);
  rdk::LinuxUiExecutor ui;
  rdk::CommandSurface surface(ui);
  // Built with the shell, and shared by the commands and the tray, whose choices
  // come from the main loop once the shell stands.
  std::unique_ptr<rdk::ConsoleShows> console;
  std::unique_ptr<rdk::SystemChanges> system;
  return rdk::run(argc, argv,
                  {.ui = ui,
                   .surface = surface,
                   .plug_commands =
                       [&](rdk::AppShell& shell, rdk::SharedTrayItems& tray) {
                         console = std::make_unique<rdk::ConsoleShows>(shell.console(), surface.blocking_pool());
                         rdk::SettingEffects settings = rdk::setting_effects(shell, platform);
                         system = std::make_unique<rdk::SystemChanges>(shell);
                         rdk::plug_app_commands(surface, {.shell = shell,
                                                          .console = *console,
                                                          .daemon = daemon,
                                                          .tray = tray,
                                                          .system = *system,
                                                          .manager = manager,
                                                          .platform = platform,
                                                          .settings = settings,
                                                          .toolkit = rdk::toolkit_versions()});
                         surface.blocking_pool().submit(
                             [settings] {
                               rdk::apply_settings_at_start(settings);
                               return rdk::Result<rdk::Json>(nullptr);
                             },
                             [](const rdk::Result<rdk::Json>&) {});
                       },
                   .on_tray_choice =
                       [&](std::string_view id, rdk::AppShell& shell) {
                         rdk::on_tray_menu_choice(id, shell, *console, surface.blocking_pool(), manager);
                       }});
}
