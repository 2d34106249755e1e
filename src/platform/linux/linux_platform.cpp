#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "build_settings.h"
#include "core/atomic_file.h"

namespace rdk {

namespace fs = std::filesystem;

const Platform& platform() {
  static const LinuxPlatform backend;
  return backend;
}

fs::path home_dir() {
  const char* home = std::getenv("HOME");
  return home ? fs::path(home) : fs::path("/");
}

std::optional<fs::path> resource_dir(const Platform& p) {
  const char* override_dir = std::getenv("ROAMDESK_RESOURCE_DIR");
  if (override_dir && *override_dir) return fs::path(override_dir);
  return p.bundled_resource_dir();
}

Result<fs::path> LinuxPlatform::executable_path() const {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Failure{os_error_text(ec.value())};
  return exe;
}

// Installed as <prefix>/bin/roamdesk with resources in <prefix>/share/roamdesk.
std::optional<fs::path> LinuxPlatform::bundled_resource_dir() const {
  auto exe = executable_path();
  if (!exe) return std::nullopt;
  fs::path dir = exe.value().parent_path().parent_path() / "share" / "roamdesk";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

fs::path LinuxPlatform::autostart_entry_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path config = (xdg && *xdg == '/') ? fs::path(xdg) : home_dir() / ".config";
  return config / "autostart" / (std::string(build::kBundleId) + ".desktop");
}

namespace {

// One argument of an Exec line, quoted as the Desktop Entry format asks:
// inside double quotes, `"`, `` ` ``, `$` and `\` take a backslash, and the
// value's own escaping doubles every backslash once more; `%` becomes "%%".
std::string exec_argument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string autostart_entry(const fs::path& program) {
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << build::kProductName << "\n"
        << "Exec=" << exec_argument(program.string()) << " --autostart\n"
        << "X-GNOME-Autostart-enabled=true\n";
  return entry.str();
}

}  // namespace

bool LinuxPlatform::login_item_enabled() const {
  std::ifstream entry(autostart_entry_path());
  if (!entry) return false;
  for (std::string line; std::getline(entry, line);) {
    if (line == "Hidden=true") return false;
  }
  return true;
}

Status LinuxPlatform::login_item_register() const {
  auto program = executable_path();
  if (!program) return Failure{program.error()};
  return write_file_atomically(autostart_entry_path(), autostart_entry(program.value()));
}

Status LinuxPlatform::login_item_unregister() const {
  std::error_code ec;
  fs::remove(autostart_entry_path(), ec);
  if (ec) return Failure{os_error_text(ec.value())};
  return {};
}

}  // namespace rdk
