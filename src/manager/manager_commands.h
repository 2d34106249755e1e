// The six workbench-manager commands (their names begin "console_", as the panel
// knows them; `console_open`, which shows the console window, is the console's):
// thin wrappers that run the workbench manager with a fixed sub-command and hand
// its reply or error text to the panel unchanged.
// "status" and "config" go through WorkbenchReplies, which may hand out the
// last reply again.
#pragma once

#include <vector>

#include "core/command_surface.h"
#include "manager/manager_runner.h"
#include "manager/workbench_replies.h"

namespace rdk {

struct TelemetryArgs {
  bool enabled = false;
  static constexpr auto fields() { return std::tuple{ArgField{"enabled", &TelemetryArgs::enabled}}; }
};

// The commands plug_manager_commands plugs.
std::vector<CommandSpec> manager_commands();

// The kept replies' sources name what outside the manager changes a workbench;
// the runs and their count are `manager`'s.
void plug_manager_commands(CommandSurface& surface, manager::WorkbenchManager& manager,
                           manager::WorkbenchReplies::Sources reply_sources);

}  // namespace rdk
