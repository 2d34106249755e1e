// The app's switches as the panel changes them: the commands `app_settings_get`
// and `app_settings_set`, and what a switch does beyond its value in config.json.
//
// `SettingsChangeArgs` is the one list of the switches: its keys are those of
// "appSettings", of the reply and of the panel's calls.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_surface.h"
#include "core/json.h"

namespace rdk {

// Only the settings that were given change.
struct SettingsChangeArgs {
  std::optional<bool> autostart;
  std::optional<bool> tray_visible;
  std::optional<bool> auto_open_console;
  std::optional<bool> desktop_notices;
  std::optional<bool> tray_shows_state;
  static constexpr auto fields() {
    return std::tuple{ArgField{"autostart", &SettingsChangeArgs::autostart},
                      ArgField{"trayVisible", &SettingsChangeArgs::tray_visible},
                      ArgField{"autoOpenConsole", &SettingsChangeArgs::auto_open_console},
                      ArgField{"desktopNotices", &SettingsChangeArgs::desktop_notices},
                      ArgField{"trayShowsState", &SettingsChangeArgs::tray_shows_state}};
  }
  // A switch is on until it is stored off, but for these.
  static constexpr bool off_by_default(std::string_view key) { return key == "trayShowsState"; }
};

// What a switch does beyond config.json, by its key. The same function takes the
// value read at start and every later change, so the two take one route. Called
// off the UI thread; a failure is the change's.
using SettingEffects = std::map<std::string, std::function<Status(bool value)>, std::less<>>;

// Every switch, each read from config.json: {"autostart", "trayVisible", "autoOpenConsole",
// "desktopNotices", "trayShowsState"}.
Json app_settings();

// The commands plug_settings_commands plugs.
std::vector<CommandSpec> settings_commands();

// `app_settings_set` writes each given switch in the order above and runs its
// effect; the first failure ends it and nothing before it is undone.
void plug_settings_commands(CommandSurface& surface, SettingEffects effects);

// Runs every effect with the value config.json holds, as the app starts. A
// failure is logged; it is not the start's.
void apply_settings_at_start(const SettingEffects& effects);

}  // namespace rdk
