// The panel's "导出诊断信息": the diagnostics bundle in the user's download
// folder (else the home folder), shown in the file manager; replies {"path"}.
#pragma once

#include <string>

#include "core/command_surface.h"
#include "daemon/daemon_client.h"

namespace rdk {

void plug_diagnostics_command(CommandSurface& surface, const daemon::DaemonClient& daemon, std::string toolkit);

}  // namespace rdk
