#include "platform/macos/mac_admin_command.h"

#include "core/utf8_text.h"

namespace rdk::mac {

namespace {

std::string utf8_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace

std::string shell_quote(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\"'\"'";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string applescript_escape(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string admin_install_source(const std::filesystem::path& script, const std::filesystem::path& resource_dir) {
  const std::string command_line =
      shell_quote("/bin/bash") + " " + shell_quote(utf8_text(script)) + " " + shell_quote(utf8_text(resource_dir));
  return "do shell script \"" + applescript_escape(command_line) + "\" with administrator privileges";
}

bool osascript_cancelled(std::string_view err) {
  return err.find("-128") != std::string_view::npos || err.find("User canceled") != std::string_view::npos;
}

}  // namespace rdk::mac
