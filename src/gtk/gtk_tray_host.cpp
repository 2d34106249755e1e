#include "gtk/gtk_tray_host.h"

#include <string_view>

namespace rdk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

}  // namespace

TrayHostWatch::TrayHostWatch(std::function<void(bool present)> on_change) : on_change_(std::move(on_change)) {
  name_watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                 &TrayHostWatch::on_watcher_appeared, &TrayHostWatch::on_watcher_vanished, this,
                                 nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  stop_listening();
  g_bus_unwatch_name(name_watch_);
}

void TrayHostWatch::on_watcher_appeared(GDBusConnection* bus, const char*, const char*, gpointer data) {
  auto* self = static_cast<TrayHostWatch*>(data);
  self->stop_listening();
  self->bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  // Hosts announce themselves through the watcher's two signals; some watchers
  // also send PropertiesChanged. Any of them means: ask again.
  self->signals_ = g_dbus_connection_signal_subscribe(
      bus, kWatcherName, nullptr, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant*, gpointer data) {
        const std::string_view name(signal);
        if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered" ||
            name == "PropertiesChanged") {
          static_cast<TrayHostWatch*>(data)->ask_for_host();
        }
      },
      self, nullptr);
  self->ask_for_host();
}

void TrayHostWatch::on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<TrayHostWatch*>(data);
  self->stop_listening();
  self->on_change_(false);
}

void TrayHostWatch::ask_for_host() {
  if (asking_) g_cancellable_cancel(asking_);
  g_clear_object(&asking_);
  asking_ = g_cancellable_new();
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, asking_,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        // A cancelled question was overtaken by a newer one, or the watch is gone.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(error);
          return;
        }
        bool present = false;
        if (reply) {
          GVariant* value = nullptr;
          g_variant_get(reply, "(v)", &value);
          present = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
          g_variant_unref(value);
          g_variant_unref(reply);
        }
        // A watcher that cannot answer has no host to offer.
        g_clear_error(&error);
        static_cast<TrayHostWatch*>(data)->on_change_(present);
      },
      this);
}

void TrayHostWatch::stop_listening() {
  if (asking_) g_cancellable_cancel(asking_);
  g_clear_object(&asking_);
  if (signals_) g_dbus_connection_signal_unsubscribe(bus_, signals_);
  signals_ = 0;
  g_clear_object(&bus_);
}

}  // namespace rdk
