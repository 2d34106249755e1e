#include "settings/settings_commands.h"

#include "core/log.h"
#include "settings/autostart.h"
#include "settings/settings.h"

namespace rdk {

namespace {

Result<Json> set_app_settings(const Json& args, const TrayVisibilityChange& change_tray, const Platform& p,
                              BlockingPool& blocking) {
  // Fixed order; the first failure ends the command and nothing before it is undone.
  for (const char* name : {"autostart", "trayVisible", "autoOpenConsole"}) {
    if (args.contains(name)) log::info("settings", std::string(name) + " set to " + args[name].dump());
  }
  if (args.contains("autostart")) {
    if (Status s = write_app_setting("autostart", args["autostart"].get<bool>()); !s) return s.failure();
    if (Status s = sync_autostart(p); !s) return s.failure();
  }
  if (args.contains("trayVisible")) {
    const bool visible = args["trayVisible"].get<bool>();
    if (Status s = write_app_setting("trayVisible", visible); !s) return s.failure();
    if (Status s = change_tray(visible); !s) return s.failure();
  }
  if (args.contains("autoOpenConsole")) {
    if (Status s = write_app_setting("autoOpenConsole", args["autoOpenConsole"].get<bool>()); !s) {
      return s.failure();
    }
  }
  return run_blocking(blocking, [] { return Result<Json>(app_settings()); });
}

}  // namespace

void plug_settings_commands(CommandSurface& surface, TrayVisibilityChange change_tray, const Platform& p) {
  surface.plug("app_settings_get", [](const Json&) -> Result<Json> { return app_settings(); });
  surface.plug("app_settings_set", [&surface, change_tray = std::move(change_tray), &p](const Json& args) {
    return set_app_settings(args, change_tray, p, surface.blocking_pool());
  });
}

}  // namespace rdk
