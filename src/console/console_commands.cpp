#include "console/console_commands.h"

namespace rdk {

namespace {

// Its port wait (up to 30 s) would hold a command worker: it waits on the blocking pool.
constexpr Command<ConsoleOpenArgs> kOpen{"console_open"};

}  // namespace

std::vector<CommandSpec> console_commands() { return {spec_of(kOpen)}; }

void plug_console_commands(CommandSurface& surface, ConsoleShows& shows) {
  surface.plug(kOpen, [&shows](const ConsoleOpenArgs& args) -> Result<Json> {
    if (Status shown = shows.show_console_window(args.url); !shown) return shown.failure();
    return nullptr;
  });
}

}  // namespace rdk
