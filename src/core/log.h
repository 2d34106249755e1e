// What the app tried and what failed, one line per event with its time, level
// and subsystem ("2026-12-16T20:55:01.123+01:00 INFO daemon: …"). Every line
// goes to GLib's structured log (the session's journal when stderr leads there,
// else warnings and errors, and with `verbose` everything, to stderr) and to the
// rotated file of `LogFile`.
//
// Every message passes `redact_text` on its way, but callers still never put a
// secret in one: the redaction is the second net, not the first.
// Callable from any thread; it never waits on the disk.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rdk::log {

enum class Level { Debug, Info, Warning, Error };

struct Options {
  std::filesystem::path folder;  // where the file goes
  bool verbose = false;          // debug lines too
};

// Once, early in the process; lines before it go to GLib only, debug lines nowhere.
void start(const Options& options);

// Debug lines are kept: messages that cost something to build check this first.
bool verbose();

void write(Level level, std::string_view subsystem, std::string_view message);
inline void debug(std::string_view subsystem, std::string_view message) { write(Level::Debug, subsystem, message); }
inline void info(std::string_view subsystem, std::string_view message) { write(Level::Info, subsystem, message); }
inline void warning(std::string_view subsystem, std::string_view message) { write(Level::Warning, subsystem, message); }
inline void error(std::string_view subsystem, std::string_view message) { write(Level::Error, subsystem, message); }

// For events that repeat (a poll's command, a discovery): the first outcome of
// `key` and every change of it is written at `level`, a repeat only at debug
// level, so an idle app that polls writes nothing new. `detail` (a duration)
// joins the line but not the comparison.
void on_change(Level level, std::string_view subsystem, std::string_view key, std::string_view outcome,
               std::string_view detail = {});

// Waits at most `deadline` until the file holds every line written so far.
void flush(std::chrono::milliseconds deadline = std::chrono::seconds(1));

// Why the file holds no lines (its folder or the file is not this user's alone),
// or nothing when it does; GLib's log still has them.
std::optional<std::string> file_unused_because();

// Milliseconds since `since`, for the durations the lines report ("in 12 ms").
std::string took(std::chrono::steady_clock::time_point since);

}  // namespace rdk::log
