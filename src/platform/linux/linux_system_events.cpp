#include "platform/system_events.h"

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/g_ptr.h"
#include "core/log.h"
#include "platform/linux/linux_message_bus.h"

namespace rdk {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// logind says PrepareForSleep(true) on the system bus before a suspend or a
// hibernation and PrepareForSleep(false) after it (also after one that failed);
// GLib's network monitor reports changed routes, connectivity and availability.
class LinuxSystemEventWatch final : public SystemEventWatch {
 public:
  explicit LinuxSystemEventWatch(std::function<void(SystemEvent)> report) : report_(std::move(report)) {
    reach_bus(G_BUS_TYPE_SYSTEM, cancellable_.get(), [this](Result<g_ptr<GDBusConnection>> bus) {
      if (!bus) return log::info("system", "no system bus, so no word of sleep and wake from logind: " + bus.error());
      watch_sleep(std::move(bus.value()));
    });
    watch_network();
  }

  ~LinuxSystemEventWatch() override {
    g_cancellable_cancel(cancellable_.get());
    for (gulong handler : network_handlers_) g_signal_handler_disconnect(monitor_, handler);
    if (sleep_signal_) g_dbus_connection_signal_unsubscribe(bus_.get(), sleep_signal_);
    if (logind_watch_) g_bus_unwatch_name(logind_watch_);
  }

 private:
  void watch_sleep(g_ptr<GDBusConnection> bus) {
    bus_ = std::move(bus);
    sleep_signal_ = g_dbus_connection_signal_subscribe(
        bus_.get(), kLogind, kLogindManager, "PrepareForSleep", kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* args, gpointer data) {
          if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(b)"))) return;
          gboolean start = FALSE;
          g_variant_get(args, "(b)", &start);
          static_cast<LinuxSystemEventWatch*>(data)->report_(start ? SystemEvent::going_to_sleep : SystemEvent::woke);
        },
        this, nullptr);
    logind_watch_ = g_bus_watch_name_on_connection(
        bus_.get(), kLogind, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        +[](GDBusConnection*, const char*, gpointer data) {
          auto* self = static_cast<LinuxSystemEventWatch*>(data);
          if (std::exchange(self->told_logind_missing_, true)) return;
          log::info("system", "logind is not on the system bus: a sleep shows only in the clock");
        },
        this, nullptr);
  }

  void watch_network() {
    monitor_ = g_network_monitor_get_default();
    // Without a usable monitor GLib hands out its base monitor, which never reports.
    if (std::string_view(G_OBJECT_TYPE_NAME(monitor_)) == "GNetworkMonitorBase") {
      log::info("system", "no network monitor: network changes show at the next poll");
      return;
    }
    log::debug("system", std::string("network monitor: ") + G_OBJECT_TYPE_NAME(monitor_));
    network_handlers_.push_back(g_signal_connect(monitor_, "network-changed",
                                                 G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer data) {
                                                   static_cast<LinuxSystemEventWatch*>(data)->network_changed();
                                                 }),
                                                 this));
    for (const char* property : {"notify::connectivity", "notify::network-available"}) {
      network_handlers_.push_back(g_signal_connect(monitor_, property,
                                                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                                                     static_cast<LinuxSystemEventWatch*>(data)->network_changed();
                                                   }),
                                                   this));
    }
  }

  void network_changed() { report_(SystemEvent::network_changed); }

  std::function<void(SystemEvent)> report_;
  g_ptr<GCancellable> cancellable_{g_cancellable_new()};
  g_ptr<GDBusConnection> bus_;
  unsigned sleep_signal_ = 0;
  unsigned logind_watch_ = 0;
  bool told_logind_missing_ = false;
  GNetworkMonitor* monitor_ = nullptr;  // GLib's, for the life of the process
  std::vector<gulong> network_handlers_;
};

}  // namespace

std::unique_ptr<SystemEventWatch> watch_system_events(std::function<void(SystemEvent)> report) {
  return std::make_unique<LinuxSystemEventWatch>(std::move(report));
}

}  // namespace rdk
