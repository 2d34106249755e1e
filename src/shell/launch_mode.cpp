#include "shell/launch_mode.h"

#include <algorithm>

#include "build_settings.h"

namespace rdk {

LaunchMode launch_mode(const std::vector<std::string>& args, const char* xpc_service_name) {
  auto has = [&](const char* flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
  LaunchMode mode;
  mode.at_login = has("--autostart") ||
                  (xpc_service_name && std::string(xpc_service_name) == build::kBundleId);
  mode.automation = has("--automation");
  return mode;
}

}  // namespace rdk
