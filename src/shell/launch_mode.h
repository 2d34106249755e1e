// How the process was started.
#pragma once

#include <string>
#include <vector>

namespace rdk {

struct LaunchMode {
  bool at_login = false;    // keep the main window hidden
  bool automation = false;  // "--automation": answer WebKitWebDriver sessions
};

// A launch at login: an argument exactly "--autostart", or XPC_SERVICE_NAME (read
// once, here) exactly the bundle identifier. Bytes that are not UTF-8 cannot
// equal either, so they match nothing.
LaunchMode launch_mode(const std::vector<std::string>& args, const char* xpc_service_name);

}  // namespace rdk
