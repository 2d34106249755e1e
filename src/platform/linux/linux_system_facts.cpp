#include "platform/system_facts.h"

#include <gio/gio.h>
#include <sys/utsname.h>

#include <fstream>

#include "build_settings.h"
#include "core/environment.h"
#include "core/g_ptr.h"
#include "platform/linux/linux_message_bus.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/linux_status_notifier.h"
#include "platform/platform.h"

namespace rdk {

namespace fs = std::filesystem;

namespace {

// PRETTY_NAME of os-release, unquoted.
std::string distribution() {
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);) {
    if (!line.starts_with("PRETTY_NAME=")) continue;
    std::string name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
  }
  return "Linux";
}

std::string kernel() {
  struct utsname names {};
  if (::uname(&names) != 0) return "";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

// XDG_SESSION_TYPE, else what the display variables tell.
std::string session_type() {
  const std::string declared = environment_text("XDG_SESSION_TYPE");
  if (!declared.empty() && declared != "tty") return declared;
  if (environment_variable("WAYLAND_DISPLAY")) return "wayland";
  if (environment_variable("DISPLAY")) return "x11";
  return declared.empty() ? "unknown" : declared;
}

}  // namespace

SystemFacts system_facts() {
  return {distribution() + ", " + kernel(), environment_text("XDG_CURRENT_DESKTOP", "unknown"), session_type()};
}

fs::path log_folder() {
  const std::string state = environment_text("XDG_STATE_HOME");
  const fs::path base = state.starts_with('/') ? fs::path(state) : home_dir() / ".local" / "state";
  return base / "roamdesk";
}

// Where the app has always kept them, whatever XDG_DATA_HOME or XDG_CACHE_HOME say:
// a move would lose the stored sign-ins.
fs::path web_data_folder() { return home_dir() / ".local" / "share" / build::kBundleId; }

fs::path web_cache_folder() { return home_dir() / ".cache" / build::kBundleId; }

fs::path login_item_file() { return LinuxPlatform::autostart_entry_path(); }

std::optional<bool> tray_host_registered(std::chrono::milliseconds deadline) {
  const auto bus = bus_connection(G_BUS_TYPE_SESSION);
  if (!bus) return std::nullopt;
  GError* failed = nullptr;
  const g_ptr<GVariant, g_variant_unref> reply{g_dbus_connection_call_sync(
      bus.value().get(), kStatusNotifierWatcher, kStatusNotifierWatcherPath, kPropertiesInterface, "Get",
      host_registered_question(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      static_cast<int>(deadline.count()), nullptr, &failed)};
  const g_ptr<GError, g_error_free> error{failed};
  if (reply) return host_registered(reply.get());
  // No watcher: no tray host either.
  if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return false;
  }
  return std::nullopt;
}

}  // namespace rdk
