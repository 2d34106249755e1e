// The six console commands: thin wrappers that run the workbench manager with a
// fixed sub-command and hand its reply or error text to the panel unchanged.
// "status" and "config" go through WorkbenchReplies, which may hand out the
// last reply again.
#pragma once

#include "core/command_surface.h"
#include "manager/workbench_replies.h"

namespace rdk {

void plug_manager_commands(CommandSurface& surface, manager::WorkbenchReplies::Sources reply_sources);

}  // namespace rdk
