// The six console commands: thin wrappers that run the workbench manager with a
// fixed sub-command and hand its reply or error text to the panel unchanged.
#pragma once

#include "core/command_surface.h"

namespace rdk {

void plug_manager_commands(CommandSurface& surface);

}  // namespace rdk
