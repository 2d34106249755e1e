// Runs an outside program with an explicit argument list (never a shell), waits
// for it and captures both output streams in full. Stdin is empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace rdk {

struct ProcessRequest {
  std::string program;  // a path, or a bare name looked up on the app's PATH
  std::vector<std::string> args;
  // "KEY=value" entries; when not given the child inherits the app's environment.
  std::optional<std::vector<std::string>> env;
};

struct ProcessExit {
  std::optional<int> code;  // not set when a signal ended the process
  int signal = 0;           // the signal that ended it, or 0
  std::string out;          // raw bytes
  std::string err;
  bool success() const { return code == 0; }
};

// Fails only when the program cannot be started, with the system's error text.
Result<ProcessExit> run_process(const ProcessRequest& request);

// The app's environment with `key` set to `value` (replacing an earlier value).
std::vector<std::string> environment_with(std::vector<std::string> env, const std::string& key,
                                          const std::string& value);
std::vector<std::string> current_environment();

}  // namespace rdk
