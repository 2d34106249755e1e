// Start at login: makes the system's registration agree with the "autostart"
// switch. New systems use the platform's login-item service; macOS before 13
// gets a per-user LaunchAgent file. Earlier versions' LaunchAgent is always removed first.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "platform/platform.h"

namespace rdk {

Status sync_autostart(const Platform& p = platform());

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

}  // namespace rdk
