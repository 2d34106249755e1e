#include "platform/macos/mac_launch_agent.h"

#include <system_error>

#include "build_settings.h"
#include "core/atomic_file.h"
#include "core/utf8_text.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace rdk::mac {

namespace fs = std::filesystem;

namespace {

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

fs::path launch_agent_path() {
  return home_dir() / "Library" / "LaunchAgents" / (std::string(build::kBundleId) + ".plist");
}

void remove_legacy_launch_agent() {
  std::error_code ec;
  const fs::path path = launch_agent_path();
  (void)fs::symlink_status(path, ec);
  if (ec) return;
  (void)run_process({.program = "launchctl", .args = {"remove", build::kBundleId}, .env = {}});
  fs::remove(path, ec);
}

fs::path launch_agent_program(const fs::path& running_executable, const fs::path& applications_macos_dir) {
  std::string name = running_executable.has_filename() ? utf8_lossy(running_executable.filename().string()) : "";
  if (name.empty()) name = build::kProductName;
  const fs::path installed = applications_macos_dir / name;
  std::error_code ec;
  return fs::is_regular_file(installed, ec) ? installed : running_executable;
}

std::string launch_agent_text(const std::string& program) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n"
             "<dict>\n"
             "  <key>Label</key>\n"
             "  <string>") +
         build::kBundleId +
         "</string>\n"
         "  <key>ProgramArguments</key>\n"
         "  <array>\n"
         "    <string>" +
         xml_escaped(program) +
         "</string>\n"
         "    <string>--autostart</string>\n"
         "  </array>\n"
         "  <key>RunAtLoad</key>\n"
         "  <true/>\n"
         "</dict>\n"
         "</plist>\n";
}

Status write_launch_agent(const fs::path& running_executable) {
  return write_file_atomically(launch_agent_path(), launch_agent_text(launch_agent_program(running_executable).string()));
}

}  // namespace rdk::mac
