// The ten daemon commands (each forwards one request through the daemon client
// and hands the reply back unchanged) and `install_daemon`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/command_surface.h"
#include "daemon/daemon_client.h"
#include "platform/platform.h"

namespace rdk {

struct BindAuthArgs {
  std::string access_token;
  std::optional<std::string> refresh_token;
  static constexpr auto fields() {
    return std::tuple{ArgField{"accessToken", &BindAuthArgs::access_token},
                      ArgField{"refreshToken", &BindAuthArgs::refresh_token}};
  }
};

struct ServiceMountArgs {
  std::string name;
  Port local_port = 0;
  std::optional<Port> external_port;
  static constexpr auto fields() {
    return std::tuple{ArgField{"name", &ServiceMountArgs::name}, ArgField{"localPort", &ServiceMountArgs::local_port},
                      ArgField{"externalPort", &ServiceMountArgs::external_port}};
  }
};

struct ServiceUnmountArgs {
  Port local_port = 0;
  static constexpr auto fields() { return std::tuple{ArgField{"localPort", &ServiceUnmountArgs::local_port}}; }
};

// The commands plug_daemon_commands plugs.
std::vector<CommandSpec> daemon_commands();

// `status_requested` runs as each daemon_status request begins; `install_daemon`
// finds its script in `p`'s resources.
void plug_daemon_commands(CommandSurface& surface, daemon::DaemonClient& client,
                          std::function<void()> status_requested, const Platform& p);

}  // namespace rdk
