// The program's options, read before any toolkit starts, so that --help,
// --version and --diagnostics work in a terminal without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rdk {

struct CommandLine {
  enum class Action { RunApp, Help, Version, Diagnostics, Invalid };
  Action action = Action::RunApp;
  std::optional<std::string> diagnostics_file;  // --diagnostics FILE
  bool verbose = false;                         // --verbose
  std::string problem;                          // what made it Invalid
};

CommandLine read_command_line(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace rdk
