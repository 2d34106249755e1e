#include "settings/settings_commands.h"

#include "core/log.h"
#include "settings/autostart.h"
#include "settings/settings.h"

namespace rdk {

namespace {

void log_given(std::string_view name, std::optional<bool> value) {
  if (value) log::info("settings", std::string(name) + " set to " + (*value ? "true" : "false"));
}

Result<Json> set_app_settings(const SettingsChangeArgs& args, const TrayVisibilityChange& change_tray,
                              const Platform& p, BlockingPool& blocking) {
  // Fixed order; the first failure ends the command and nothing before it is undone.
  std::apply([&](auto... field) { (log_given(field.key, args.*field.member), ...); }, SettingsChangeArgs::fields());
  if (args.autostart) {
    if (Status s = write_app_setting("autostart", *args.autostart); !s) return s.failure();
    if (Status s = sync_autostart(p); !s) return s.failure();
  }
  if (args.tray_visible) {
    if (Status s = write_app_setting("trayVisible", *args.tray_visible); !s) return s.failure();
    if (Status s = change_tray(*args.tray_visible); !s) return s.failure();
  }
  if (args.auto_open_console) {
    if (Status s = write_app_setting("autoOpenConsole", *args.auto_open_console); !s) return s.failure();
  }
  // These two reach the tray through the panel, which pushes them with the state.
  if (args.desktop_notices) {
    if (Status s = write_app_setting("desktopNotices", *args.desktop_notices); !s) return s.failure();
  }
  if (args.tray_shows_state) {
    if (Status s = write_app_setting("trayShowsState", *args.tray_shows_state); !s) return s.failure();
  }
  return run_blocking(blocking, [] { return Result<Json>(app_settings()); });
}

}  // namespace

void plug_settings_commands(CommandSurface& surface, TrayVisibilityChange change_tray, const Platform& p) {
  surface.plug("app_settings_get", []() -> Result<Json> { return app_settings(); });
  surface.plug<SettingsChangeArgs>(
      "app_settings_set", [&surface, change_tray = std::move(change_tray), &p](const SettingsChangeArgs& args) {
        return set_app_settings(args, change_tray, p, surface.blocking_pool());
      });
}

}  // namespace rdk
