#include "app/app_commands.h"

#include "app/diagnostics_command.h"
#include "app/workbench_facts.h"
#include "console/console_commands.h"
#include "daemon/daemon_commands.h"
#include "fda/fda.h"
#include "manager/manager_commands.h"
#include "shell/bridge.h"

namespace rdk {

void plug_app_commands(CommandSurface& surface, CommandParts parts) {
  AppShell& shell = parts.shell;
  SystemChanges& system = parts.system;
  plug_daemon_commands(surface, parts.daemon, [&system] { system.note_status_poll(); }, parts.platform);
  plug_fda_commands(surface);
  plug_manager_commands(surface, parts.manager,
                        {.facts = workbench_facts,
                         .window_shown_since = [&shell] { return shell.main_window_shown_since(); },
                         .wakes = [&system] { return system.wakes(); }});
  plug_console_commands(surface, parts.console);
  plug_tray_commands(surface, parts.tray, shell);
  plug_settings_commands(surface, std::move(parts.settings));
  plug_diagnostics_command(surface, {surface.blocking_pool(), parts.daemon, parts.manager, std::move(parts.toolkit)});
}

std::vector<CommandSpec> app_commands() {
  std::vector<CommandSpec> all = bridge_commands();
  for (auto group : {daemon_commands, fda_commands, manager_commands, console_commands, tray_commands,
                     settings_commands, diagnostics_commands}) {
    for (CommandSpec& spec : group()) all.push_back(std::move(spec));
  }
  return all;
}

}  // namespace rdk
