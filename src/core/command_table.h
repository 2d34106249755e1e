// The commands the panel may call, in registration order, with their argument
// keys and types and where their work runs. This table is the whole command surface.
#pragma once

#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace rdk {

enum class ArgType { Text, Boolean, Port, OptionalText, OptionalBoolean, OptionalPort };

enum class RunsOn {
  BlockingWorker,  // the body runs on the blocking pool (run_blocking)
  OwnTask,         // the body runs in its asynchronous task
  UiThread,        // the body runs synchronously on the UI thread
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  RunsOn runs_on;
};

const std::vector<CommandSpec>& command_table();

// nullptr when no command has exactly this name.
const CommandSpec* find_command(std::string_view name);

// Checks `args` against the command's argument list. On success gives an object
// holding only the arguments that were given (absent and null optionals left out);
// unknown keys are ignored. The first failing argument in table order decides the text.
Result<Json> take_args(const CommandSpec& command, const Json& args);

}  // namespace rdk
