// A StatusNotifier watcher for the end-to-end tests: owns org.kde.StatusNotifierWatcher
// on the session bus, takes item registrations and says whether a host is there.
// "--host" starts with a host. Lines on stdin change it as a desktop's panel would:
// "host" registers one, "no-host" unregisters it; each change is announced with
// the watcher's signal and PropertiesChanged. Prints "ready" once the name is owned,
// "host"/"no-host" after each change, "answered true|false" whenever someone asks
// for the host, and ends when stdin closes.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kInterface = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)";

constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";

struct Watcher {
  GDBusConnection* bus = nullptr;
  bool host = false;
  std::vector<std::string> items;
  GMainLoop* loop = nullptr;
};

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void set_host(Watcher& w, bool host) {
  w.host = host;
  g_dbus_connection_emit_signal(w.bus, nullptr, kPath, kName,
                                host ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", nullptr,
                                nullptr);
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "IsStatusNotifierHostRegistered", g_variant_new_boolean(host));
  g_dbus_connection_emit_signal(w.bus, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                g_variant_new("(sa{sv}as)", kName, &changed, nullptr), nullptr);
  g_dbus_connection_flush_sync(w.bus, nullptr, nullptr);
  say(host ? "host" : "no-host");
}

void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto& w = *static_cast<Watcher*>(data);
  const char* service = nullptr;
  g_variant_get(params, "(&s)", &service);
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    // Items register by object path or by bus name; a path belongs to the caller.
    const std::string item = service[0] == '/' ? std::string(sender) + service : service;
    w.items.push_back(item);
    g_dbus_connection_emit_signal(w.bus, nullptr, kPath, kName, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
  } else {
    set_host(w, true);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                 gpointer data) {
  auto& w = *static_cast<Watcher*>(data);
  if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) {
    say(w.host ? "answered true" : "answered false");
    return g_variant_new_boolean(w.host);
  }
  if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const std::string& item : w.items) g_variant_builder_add(&items, "s", item.c_str());
  return g_variant_builder_end(&items);
}

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer data) {
  auto& w = *static_cast<Watcher*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(w.loop);
    return G_SOURCE_REMOVE;
  }
  const std::string command = g_strstrip(line);
  g_free(line);
  if (command == "host") set_host(w, true);
  if (command == "no-host") set_host(w, false);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  Watcher w;
  w.host = argc > 1 && std::strcmp(argv[1], "--host") == 0;
  w.loop = g_main_loop_new(nullptr, FALSE);
  GError* error = nullptr;
  w.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!w.bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  const GDBusInterfaceVTable vtable{on_call, on_get, nullptr, {}};
  g_dbus_connection_register_object(w.bus, kPath, node->interfaces[0], &vtable, &w, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(w.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kName, 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 reply = 0;
  if (owned) g_variant_get(owned, "(u)", &reply);
  if (reply != 1) {
    std::fprintf(stderr, "could not own %s\n", kName);
    return 1;
  }
  g_variant_unref(owned);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), on_stdin, &w);
  say("ready");
  g_main_loop_run(w.loop);
  return 0;
}
