#include "gtk/gtk_tray_host.h"

#include <string_view>

#include "platform/linux/linux_message_bus.h"
#include "platform/linux/linux_status_notifier.h"

namespace rdk {

TrayHostWatch::TrayHostWatch(std::function<void(bool present)> on_change) : on_change_(std::move(on_change)) {
  reach_bus(G_BUS_TYPE_SESSION, reaching_.get(), [this](Result<g_ptr<GDBusConnection>> bus) {
    // No session bus: no watcher, so no host.
    if (!bus) return on_change_(false);
    name_watch_ = g_bus_watch_name_on_connection(bus.value().get(), kStatusNotifierWatcher,
                                                 G_BUS_NAME_WATCHER_FLAGS_NONE, &TrayHostWatch::on_watcher_appeared,
                                                 &TrayHostWatch::on_watcher_vanished, this, nullptr);
  });
}

TrayHostWatch::~TrayHostWatch() {
  g_cancellable_cancel(reaching_.get());
  stop_listening();
  if (name_watch_) g_bus_unwatch_name(name_watch_);
}

void TrayHostWatch::on_watcher_appeared(GDBusConnection* bus, const char*, const char*, gpointer data) {
  auto* self = static_cast<TrayHostWatch*>(data);
  self->stop_listening();
  self->bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  // Hosts announce themselves through the watcher's two signals; some watchers
  // also send PropertiesChanged. Any of them means: ask again.
  self->signals_ = g_dbus_connection_signal_subscribe(
      bus, kStatusNotifierWatcher, nullptr, nullptr, kStatusNotifierWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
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
  if (asking_) g_cancellable_cancel(asking_.get());
  asking_.reset(g_cancellable_new());
  g_dbus_connection_call(
      bus_.get(), kStatusNotifierWatcher, kStatusNotifierWatcherPath, kPropertiesInterface, "Get",
      host_registered_question(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, asking_.get(),
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        GError* failed = nullptr;
        const g_ptr<GVariant, g_variant_unref> reply{
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failed)};
        const g_ptr<GError, g_error_free> error{failed};
        // A cancelled question was overtaken by a newer one, or the watch is gone.
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        // A watcher that cannot answer has no host to offer.
        static_cast<TrayHostWatch*>(data)->on_change_(reply && host_registered(reply.get()));
      },
      this);
}

void TrayHostWatch::stop_listening() {
  if (asking_) g_cancellable_cancel(asking_.get());
  asking_.reset();
  if (signals_) g_dbus_connection_signal_unsubscribe(bus_.get(), signals_);
  signals_ = 0;
  bus_.reset();
}

}  // namespace rdk
