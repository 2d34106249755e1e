// The macOS administrator command: "/bin/bash <script> <resource dir>" run by
// osascript through "do shell script … with administrator privileges". Pure
// text functions, so they are built and tested on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rdk::mac {

// One word for the shell: wrapped in single quotes, each inner ' written as '"'"'.
std::string shell_quote(std::string_view word);

// A text as the inside of an AppleScript string literal: \ → \\, then " → \".
std::string applescript_escape(std::string_view text);

// The AppleScript source passed to "osascript -e". Paths are taken as UTF-8,
// invalid bytes becoming U+FFFD.
std::string admin_install_source(const std::filesystem::path& script, const std::filesystem::path& resource_dir);

// osascript's standard error when the user pressed Cancel in the password dialog.
bool osascript_cancelled(std::string_view err);

}  // namespace rdk::mac
