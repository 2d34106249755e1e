// Running the daemon install script as root, after the system's own password
// dialog. The Linux backend uses pkexec; on macOS it is osascript with "do shell
// script … with administrator privileges" (the command line is built by
// mac_admin_command.h).
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace rdk {

enum class AdminRunEnd {
  Succeeded,  // the script exited with status 0
  Cancelled,  // the user dismissed or refused the authentication
  Failed,     // the script or the authorisation tool failed
};

struct AdminRun {
  AdminRunEnd end;
  std::string out;  // raw bytes of both streams
  std::string err;
};

// Runs "/bin/bash <script> <argument>" as root. Fails only when the
// authorisation tool cannot be started, with the system's error text.
Result<AdminRun> run_script_as_admin(const std::filesystem::path& script, const std::filesystem::path& argument);

}  // namespace rdk
