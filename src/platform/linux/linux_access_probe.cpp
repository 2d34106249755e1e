#include "platform/access_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_descriptor.h"

namespace rdk {

ReadAttempt read_file_once(const std::string& path) {
  const FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (!fd.is_open()) return {ReadAttempt::Outcome::OpenFailed, errno};
  char buffer[16];
  if (::read(fd.get(), buffer, sizeof buffer) < 0) return {ReadAttempt::Outcome::ReadFailed, errno};
  return {};
}

ReadAttempt list_directory_once(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return {ReadAttempt::Outcome::OpenFailed, errno};
  errno = 0;
  const bool listed = ::readdir(dir) != nullptr || errno == 0;
  const int read_error = errno;
  ::closedir(dir);
  if (!listed) return {ReadAttempt::Outcome::ReadFailed, read_error};
  return {};
}

}  // namespace rdk
