#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace rdk {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

namespace {

// Read from /proc: setting the umask to learn it would race with other threads.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{os_error_text(errno)};
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Failure{os_error_text(ec.value())};

  struct stat existing {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~current_umask());

  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return Failure{os_error_text(errno)};

  Status written = write_all(fd, bytes);
  if (written && ::fchmod(fd, mode) != 0) written = Failure{os_error_text(errno)};
  if (written && ::fsync(fd) != 0) written = Failure{os_error_text(errno)};
  if (::close(fd) != 0 && written) written = Failure{os_error_text(errno)};
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = Failure{os_error_text(errno)};
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace rdk
