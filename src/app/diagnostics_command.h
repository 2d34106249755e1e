// The panel's "导出诊断信息": the diagnostics bundle in the user's download
// folder (else the home folder), shown in the file manager; replies {"path"}.
#pragma once

#include <string>
#include <vector>

#include "core/command_surface.h"
#include "app/diagnostics_report.h"

namespace rdk {

// The command plug_diagnostics_command plugs.
std::vector<CommandSpec> diagnostics_commands();

void plug_diagnostics_command(CommandSurface& surface, ReportSources sources);

}  // namespace rdk
