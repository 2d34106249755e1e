#include "platform/linux/linux_message_bus.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "core/environment.h"

namespace rdk {

namespace {

// What GLib would find before it falls back to launching a bus of its own.
bool session_has_bus() {
  if (!environment_text("DBUS_SESSION_BUS_ADDRESS").empty()) return true;
  const g_ptr<char, g_free> socket{g_build_filename(g_get_user_runtime_dir(), "bus", nullptr)};
  struct stat facts {};
  return ::stat(socket.get(), &facts) == 0 && S_ISSOCK(facts.st_mode);
}

}  // namespace

Result<g_ptr<GDBusConnection>> bus_connection(GBusType bus) {
  if (bus == G_BUS_TYPE_SESSION && !session_has_bus()) return Failure{"the session has no message bus"};
  GError* failed = nullptr;
  g_ptr<GDBusConnection> connection{g_bus_get_sync(bus, nullptr, &failed)};
  if (!connection) {
    const g_ptr<GError, g_error_free> error{failed};
    return Failure{error->message};
  }
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return connection;
}

void reach_bus(GBusType bus, GCancellable* cancellable, BusReached reached) {
  // The wait runs on GLib's threads; the task brings the answer back to this
  // thread's context, or drops it once cancelled.
  GTask* task = g_task_new(
      nullptr, cancellable,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<BusReached> reached{static_cast<BusReached*>(data)};
        GError* failed = nullptr;
        g_ptr<GDBusConnection> connection{
            static_cast<GDBusConnection*>(g_task_propagate_pointer(G_TASK(result), &failed))};
        const g_ptr<GError, g_error_free> error{failed};
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        if (!connection) return (*reached)(Failure{error->message});
        (*reached)(std::move(connection));
      },
      new BusReached(std::move(reached)));
  g_task_set_task_data(task, GINT_TO_POINTER(bus), nullptr);
  g_task_run_in_thread(
      task, +[](GTask* task, gpointer, gpointer bus, GCancellable*) {
        auto connection = bus_connection(static_cast<GBusType>(GPOINTER_TO_INT(bus)));
        if (!connection) {
          return g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", connection.error().c_str());
        }
        g_task_return_pointer(task, connection.value().release(), g_object_unref);
      });
  g_object_unref(task);
}

}  // namespace rdk
