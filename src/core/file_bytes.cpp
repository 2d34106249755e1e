#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/os_error.h"
#include "core/file_descriptor.h"

namespace rdk {

Result<std::optional<std::string>> read_file_bounded(const std::filesystem::path& path, size_t limit) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return Failure{os_error_text(errno)};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failure{os_error_text(errno)};
  if (S_ISDIR(info.st_mode)) return Failure{os_error_text(EISDIR)};
  if (!S_ISREG(info.st_mode)) return Failure{"not a regular file"};

  std::string bytes;
  char chunk[64 * 1024];
  while (bytes.size() <= limit) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{os_error_text(errno)};
    if (n == 0) break;
    bytes.append(chunk, std::min(static_cast<size_t>(n), limit + 1 - bytes.size()));
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace rdk
