// Starts outside programs with an explicit argument list (never a shell): the
// one way this app starts a child process. Stdin is always empty.
//
// `run_process` waits and captures both output streams unless told otherwise.
// The run ends when the program exits, not when its output ends: a background
// child that inherited the pipes cannot hold the caller. After the exit the pipes
// are drained for a short grace, and each stream keeps at most its last
// kMaxCapturedBytes, so endless output costs bounded memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace rdk {

inline constexpr size_t kMaxCapturedBytes = 4 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kOutputDrainGrace{250};

struct ProcessRequest {
  std::string program;  // a path, or a bare name looked up on the app's PATH
  std::vector<std::string> args;
  // "KEY=value" entries; when not given the child inherits the app's environment.
  std::optional<std::vector<std::string>> env;
  // When given, the child runs in a process group of its own, and a program still
  // running this long after the start is killed (SIGKILL) with its whole group;
  // the exit says so. A program that exits in time ends the run, and what it
  // leaves running in its group (a server it starts on purpose) is not touched.
  std::optional<std::chrono::milliseconds> deadline = std::nullopt;
  // When given, the child writes its stdout to this descriptor (a file of the
  // caller's) instead of a pipe, and `out` stays empty.
  std::optional<int> stdout_fd = std::nullopt;
  // When set, the child writes to the app's own stdout and stderr, and `out` and
  // `err` stay empty: for a program that may start others which outlive it (an
  // opener starting a browser), as they must not inherit a pipe the run closes.
  bool share_streams = false;
};

struct ProcessExit {
  std::optional<int> code;  // not set when a signal ended the process
  int signal = 0;           // the signal that ended it, or 0
  bool timed_out = false;   // the deadline passed and the child was killed
  std::string out;          // raw bytes, the last kMaxCapturedBytes at most
  std::string err;
  bool success() const { return code == 0; }
};

// Fails only when the program cannot be started, with the system's error text.
Result<ProcessExit> run_process(const ProcessRequest& request);

// Starts the program and returns at once, for a program that may run as long as
// it likes (some openers stay until the handler they started quits). It shares
// the app's streams and is reaped by the app's main loop whenever it ends. Fails only when the program
// cannot be started.
Status start_process(const std::string& program, const std::vector<std::string>& args);

// The app's environment with `key` set to `value` (replacing an earlier value).
std::vector<std::string> environment_with(std::vector<std::string> env, const std::string& key,
                                          const std::string& value);
std::vector<std::string> current_environment();

}  // namespace rdk
