// How every part of the app reaches a message bus (D-Bus): GLib's shared
// connection to it, kept when the bus goes away (a bus restarting is no reason
// to end the app). The session bus counts only when the session has one, named
// in DBUS_SESSION_BUS_ADDRESS or as the user's bus socket: asking never
// launches a private bus that nothing else on the desktop would be on.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "core/g_ptr.h"
#include "core/result.h"

namespace rdk {

// Waits for the connection: for worker threads.
Result<g_ptr<GDBusConnection>> bus_connection(GBusType bus);

// Asks without waiting: `reached` runs later on the calling thread's main
// context, with the connection or the reason there is none, unless
// `cancellable` was cancelled first.
using BusReached = std::function<void(Result<g_ptr<GDBusConnection>> bus)>;
void reach_bus(GBusType bus, GCancellable* cancellable, BusReached reached);

}  // namespace rdk
