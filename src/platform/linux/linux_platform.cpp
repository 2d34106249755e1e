#include "platform/linux/linux_platform.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <system_error>
#include <vector>

#include "build_settings.h"
#include "core/atomic_file.h"
#include "core/os_error.h"
#include "core/environment.h"
#include "core/g_ptr.h"

namespace rdk {

namespace fs = std::filesystem;

const Platform& platform() {
  static const LinuxPlatform backend;
  return backend;
}

std::string_view platform_name() { return "linux"; }

fs::path home_dir() { return environment_variable("HOME").value_or("/"); }

std::optional<fs::path> resource_dir(const Platform& p) {
  const std::string override_dir = environment_text("ROAMDESK_RESOURCE_DIR");
  if (!override_dir.empty()) return fs::path(override_dir);
  return p.bundled_resource_dir();
}

Result<fs::path> LinuxPlatform::executable_path() const {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Failure{os_error_text(ec.value())};
  return exe;
}

// A fixed system folder (RDK_RESOURCE_DIR), which the service's own installation fills.
std::optional<fs::path> LinuxPlatform::bundled_resource_dir() const {
  const fs::path dir = build::kResourceDir;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

fs::path LinuxPlatform::autostart_entry_path() {
  const std::string xdg = environment_text("XDG_CONFIG_HOME");
  fs::path config = xdg.starts_with('/') ? fs::path(xdg) : home_dir() / ".config";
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

namespace {

// The words of an Exec line as the Desktop Entry format reads them (quoting as
// in a shell's double quotes, then "%%" for a plain "%"); none when malformed.
std::vector<std::string> exec_words(const char* exec) {
  int count = 0;
  char** argv = nullptr;
  if (!exec || !g_shell_parse_argv(exec, &count, &argv, nullptr)) return {};
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (const char* c = argv[i]; *c; ++c) {
      if (c[0] == '%' && c[1] == '%') ++c;
      word += *c;
    }
    words.push_back(std::move(word));
  }
  g_strfreev(argv);
  return words;
}

bool entry_flag(GKeyFile* entry, const char* key, bool when_absent) {
  GError* error = nullptr;
  const bool value = g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, key, &error);
  if (!error) return value;
  g_error_free(error);
  return when_absent;
}

}  // namespace

// Enabled only when the entry starts this program at login and nothing turned it
// off: an entry left by another copy (another path) or disabled in the desktop's
// settings is rewritten by the next sync.
bool LinuxPlatform::login_item_enabled() const {
  auto program = executable_path();
  if (!program) return false;
  const g_ptr<GKeyFile, g_key_file_free> entry{g_key_file_new()};
  if (!g_key_file_load_from_file(entry.get(), autostart_entry_path().c_str(), G_KEY_FILE_NONE, nullptr)) return false;
  const g_ptr<char, g_free> exec{g_key_file_get_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr)};
  return !entry_flag(entry.get(), "Hidden", false) && entry_flag(entry.get(), "X-GNOME-Autostart-enabled", true) &&
         exec_words(exec.get()) == std::vector<std::string>{program.value().string(), "--autostart"};
}

Status LinuxPlatform::login_item_register() const {
  auto program = executable_path();
  if (!program) return program.failure();
  return write_file_atomically(autostart_entry_path(), autostart_entry(program.value()));
}

Status LinuxPlatform::login_item_unregister() const {
  std::error_code ec;
  fs::remove(autostart_entry_path(), ec);
  if (ec) return Failure{os_error_text(ec.value())};
  return {};
}

}  // namespace rdk
