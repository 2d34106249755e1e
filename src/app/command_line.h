// The program's options, read before any toolkit starts, so that --help,
// --version and --diagnostics work in a terminal without a display. Any other
// argument (a desktop launcher's own, a misspelt option, bytes that are not
// UTF-8) leaves an ordinary launch; the app notes it in the log.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rdk {

struct CommandLine {
  enum class Action { RunApp, Help, Version, Diagnostics };
  Action action = Action::RunApp;
  std::optional<std::string> diagnostics_file;  // --diagnostics FILE
  bool verbose = false;                         // --verbose
  std::vector<std::string> unknown;             // arguments that are none of the app's own
};

CommandLine read_command_line(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace rdk
