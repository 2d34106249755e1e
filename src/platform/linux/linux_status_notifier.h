// The StatusNotifier watcher on the session bus: tray hosts, the things that
// show tray icons, register with it, and its property
// IsStatusNotifierHostRegistered says whether one has. Without a watcher there
// is no host.
#pragma once

#include <gio/gio.h>

namespace rdk {

inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The arguments of the properties' "Get" that ask for that property (floating).
GVariant* host_registered_question();

// What a reply of type (v) to that question says: anything but a true boolean
// is no.
bool host_registered(GVariant* reply);

}  // namespace rdk
