// The arguments of the commands that take any, as their bodies receive them.
//
// Each struct names its members once, with the key the panel sends. The command
// table takes its argument checks from these lists and the check fills the struct,
// so a body and the check in front of it cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace rdk {

using Port = uint16_t;
using Count = uint32_t;

// One member of an argument struct and the key it is sent under.
template <class Args, class T>
struct ArgField {
  using Type = T;
  std::string_view key;
  T Args::*member;
};
// Spelled out for compilers without deduction for aggregates.
template <class Args, class T>
ArgField(std::string_view, T Args::*) -> ArgField<Args, T>;

struct BindAuthArgs {
  std::string access_token;
  std::optional<std::string> refresh_token;
  static constexpr auto fields() {
    return std::tuple{ArgField{"accessToken", &BindAuthArgs::access_token},
                      ArgField{"refreshToken", &BindAuthArgs::refresh_token}};
  }
};

struct ServiceMountArgs {
  std::string name;
  Port local_port = 0;
  std::optional<Port> external_port;
  static constexpr auto fields() {
    return std::tuple{ArgField{"name", &ServiceMountArgs::name}, ArgField{"localPort", &ServiceMountArgs::local_port},
                      ArgField{"externalPort", &ServiceMountArgs::external_port}};
  }
};

struct ServiceUnmountArgs {
  Port local_port = 0;
  static constexpr auto fields() { return std::tuple{ArgField{"localPort", &ServiceUnmountArgs::local_port}}; }
};

struct ConsoleOpenArgs {
  std::string url;
  static constexpr auto fields() { return std::tuple{ArgField{"url", &ConsoleOpenArgs::url}}; }
};

struct OpenUrlArgs {
  std::string url;
  static constexpr auto fields() { return std::tuple{ArgField{"url", &OpenUrlArgs::url}}; }
};

struct TelemetryArgs {
  bool enabled = false;
  static constexpr auto fields() { return std::tuple{ArgField{"enabled", &TelemetryArgs::enabled}}; }
};

struct TrayStateArgs {
  std::string state;
  std::string status_text;
  bool connected = false;
  bool daemon_ok = false;
  // The panel's copies of the settings of the same names (absent: their defaults, on and off).
  std::optional<bool> desktop_notices;
  std::optional<bool> tray_shows_state;
  // How often the user asked the phone's link to end, counted by the panel (absent: 0).
  std::optional<Count> link_ends_asked;
  static constexpr auto fields() {
    return std::tuple{ArgField{"state", &TrayStateArgs::state}, ArgField{"statusText", &TrayStateArgs::status_text},
                      ArgField{"connected", &TrayStateArgs::connected},
                      ArgField{"daemonOk", &TrayStateArgs::daemon_ok},
                      ArgField{"desktopNotices", &TrayStateArgs::desktop_notices},
                      ArgField{"trayShowsState", &TrayStateArgs::tray_shows_state},
                      ArgField{"linkEndsAsked", &TrayStateArgs::link_ends_asked}};
  }
};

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
};

}  // namespace rdk
