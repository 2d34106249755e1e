// The ten daemon commands (each forwards one request through the daemon client
// and hands the reply back unchanged) and `install_daemon`.
#pragma once

#include <functional>

#include "core/command_surface.h"
#include "daemon/daemon_client.h"

namespace rdk {

// `status_requested` runs as each daemon_status request begins.
void plug_daemon_commands(CommandSurface& surface, daemon::DaemonClient& client,
                          std::function<void()> status_requested = [] {});

}  // namespace rdk
