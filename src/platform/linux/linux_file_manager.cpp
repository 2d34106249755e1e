#include "platform/file_manager.h"

#include <gio/gio.h>

#include <memory>

#include "core/g_ptr.h"
#include "platform/linux/linux_message_bus.h"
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
  const auto bus = bus_connection(G_BUS_TYPE_SESSION);
  if (!bus) return false;
  const gchar* uris[] = {uri.c_str(), nullptr};
  GError* failed = nullptr;
  const g_ptr<GVariant, g_variant_unref> reply{
      g_dbus_connection_call_sync(bus.value().get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                  "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &failed)};
  g_clear_error(&failed);
  return reply != nullptr;
}

}  // namespace

Status show_in_file_manager(const std::filesystem::path& file) {
  const std::string uri = file_uri(file);
  if (!uri.empty() && show_items(uri)) return {};
  return open_url(file_uri(file.parent_path()));
}

}  // namespace rdk
