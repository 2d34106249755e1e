#include "platform/system_facts.h"

#include <gio/gio.h>
#include <sys/utsname.h>

#include <fstream>

#include "core/environment.h"
#include "platform/linux/linux_platform.h"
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

fs::path login_item_file() { return LinuxPlatform::autostart_entry_path(); }

std::optional<bool> tray_host_registered(std::chrono::milliseconds deadline) {
  const std::string address = environment_text("DBUS_SESSION_BUS_ADDRESS");
  if (address.empty()) return std::nullopt;
  GError* error = nullptr;
  // A connection of our own: the shared one would outlive this question.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(), GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(deadline.count()), nullptr, &error);
  std::optional<bool> registered;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    registered = false;  // no watcher: no tray host either
  }
  g_clear_error(&error);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return registered;
}

}  // namespace rdk
