// Start at login on macOS before 13: a per-user LaunchAgent file that runs the
// app with "--autostart". Plain files and the launchctl command line, so they
// are built and tested on every platform.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace rdk::mac {

// ~/Library/LaunchAgents/io.roamdesk.app.v2.plist
std::filesystem::path launch_agent_path();

// Unloads (launchctl remove, found on PATH) and deletes the LaunchAgent file when
// one exists. Never fails.
void remove_legacy_launch_agent();

// The program a LaunchAgent starts: the copy installed in /Applications when there
// is one under the running executable's name, else the running executable.
std::filesystem::path launch_agent_program(const std::filesystem::path& running_executable,
                                           const std::filesystem::path& applications_macos_dir =
                                               "/Applications/Roamdesk.app/Contents/MacOS");

// The LaunchAgent property list that starts `program` with "--autostart".
std::string launch_agent_text(const std::string& program);

// Writes the LaunchAgent that starts the program chosen for `running_executable`.
Status write_launch_agent(const std::filesystem::path& running_executable);

}  // namespace rdk::mac
