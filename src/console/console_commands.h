// The command `console_open`: the console window shows the workbench at a URL.
#pragma once

#include <string>
#include <vector>

#include "console/console_window.h"
#include "core/command_surface.h"

namespace rdk {

struct ConsoleOpenArgs {
  std::string url;
  static constexpr auto fields() { return std::tuple{ArgField{"url", &ConsoleOpenArgs::url}}; }
};

// The commands plug_console_commands plugs.
std::vector<CommandSpec> console_commands();

void plug_console_commands(CommandSurface& surface, ConsoleShows& shows);

}  // namespace rdk
