// Facts about the machine and the desktop session that support needs to see:
// the log's start-up line and the diagnostics bundle report them.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace rdk {

struct SystemFacts {
  std::string os;            // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64"
  std::string desktop;       // "GNOME", or "unknown"
  std::string session_type;  // "x11", "wayland", or "unknown"
};

SystemFacts system_facts();

// The log's folder. Linux: $XDG_STATE_HOME/roamdesk, by default ~/.local/state/roamdesk.
std::filesystem::path log_folder();

// The web engine's folders for the app's website data (local storage, which holds
// the panel's tokens, service workers) and its cache. Linux: ~/.local/share/<app id>
// and ~/.cache/<app id>.
std::filesystem::path web_data_folder();
std::filesystem::path web_cache_folder();

// The file that starts the app at login. Linux: the XDG autostart entry.
std::filesystem::path login_item_file();

// Whether a tray host (a StatusNotifier host) is registered on the session bus;
// nothing when there is no bus or it does not answer within `deadline`.
std::optional<bool> tray_host_registered(std::chrono::milliseconds deadline);

}  // namespace rdk
