// What the panel pushes to the tray (`update_tray`) whenever its state changes.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/command_args.h"

namespace rdk {

// The panel's state, the status model's text for it, whether the data plane runs
// ("connected") and whether the daemon answers.
struct TrayStateArgs {
  std::string state;
  std::string status_text;
  bool data_plane_up = false;
  bool daemon_ok = false;
  // The panel's copies of the settings of the same names (absent: their defaults, on and off).
  std::optional<bool> desktop_notices;
  std::optional<bool> tray_shows_state;
  // How often the user asked the phone's link to end, counted by the panel (absent: 0).
  std::optional<Count> link_ends_asked;
  static constexpr auto fields() {
    return std::tuple{ArgField{"state", &TrayStateArgs::state}, ArgField{"statusText", &TrayStateArgs::status_text},
                      ArgField{"connected", &TrayStateArgs::data_plane_up},
                      ArgField{"daemonOk", &TrayStateArgs::daemon_ok},
                      ArgField{"desktopNotices", &TrayStateArgs::desktop_notices},
                      ArgField{"trayShowsState", &TrayStateArgs::tray_shows_state},
                      ArgField{"linkEndsAsked", &TrayStateArgs::link_ends_asked}};
  }
};

}  // namespace rdk
