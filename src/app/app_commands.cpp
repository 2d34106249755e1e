#include "app/app_commands.h"

#include <memory>

#include "app/system_changes.h"
#include "app/workbench_facts.h"
#include "daemon/daemon_commands.h"
#include "fda/fda.h"
#include "manager/manager_commands.h"
#include "shell/link_notices.h"

namespace rdk {

namespace {

Result<Json> as_reply(Status status) {
  if (!status) return status.failure();
  return nullptr;
}

}  // namespace

void plug_app_commands(CommandSurface& surface, CommandParts parts) {
  AppShell& shell = parts.shell;
  SharedTrayItems& tray = parts.tray;
  plug_daemon_commands(surface, parts.daemon, note_status_poll);
  plug_manager_commands(surface, {.facts = workbench_facts,
                                  .window_shown_since = [&shell] { return shell.main_window_shown_since(); },
                                  .wakes = system_wakes});
  plug_fda_commands(surface);
  plug_settings_commands(surface, std::move(parts.change_tray));
  surface.plug<TrayStateArgs>(
      "update_tray", [&tray, &shell, notices = std::make_shared<LinkNoticeRule>()](const TrayStateArgs& args) {
        const Status shown = update_tray(tray, args);
        // update_tray runs on the UI thread, so the window's visibility is current here.
        if (auto notice = notices->on_tray_state(args, shell.main_window_visible(), LinkNoticeRule::Clock::now())) {
          shell.notify(*notice);
        }
        return as_reply(shown);
      });
  surface.plug<ConsoleOpenArgs>("console_open", [&console = parts.console](const ConsoleOpenArgs& args) {
    return as_reply(console.show_console_window(args.url));
  });
}

}  // namespace rdk
