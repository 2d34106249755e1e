// The ten daemon commands (each forwards one request through daemon::request and
// hands the reply back unchanged) and `install_daemon`.
#pragma once

#include "core/command_surface.h"

namespace rdk {

void plug_daemon_commands(CommandSurface& surface);

}  // namespace rdk
