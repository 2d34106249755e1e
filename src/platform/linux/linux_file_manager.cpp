#include "platform/file_manager.h"

#include <gio/gio.h>

#include <memory>

#include "platform/url_opener.h"

namespace rdk {

namespace {

constexpr int kCallTimeoutMs = 3000;

std::string file_uri(const std::filesystem::path& path) {
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), g_free);
  return uri ? uri.get() : "";
}

// The freedesktop file-manager interface, which selects the file (Nautilus, Dolphin, Nemo, Thunar…).
bool show_items(const std::string& uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                "org.freedesktop.FileManager1", "ShowItems",
                                                g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  g_clear_error(&error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

Status show_in_file_manager(const std::filesystem::path& file) {
  const std::string uri = file_uri(file);
  if (!uri.empty() && show_items(uri)) return {};
  return open_url(file_uri(file.parent_path()));
}

}  // namespace rdk
