#include "core/private_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/os_error.h"

namespace rdk {

namespace fs = std::filesystem;

namespace {

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why opening `path` without following a link failed with `error`.
std::string open_failure(const fs::path& path, int error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return "is a link";
  switch (error) {
    case ENOTDIR: return "is not a folder";
    case ENXIO: return "is not a regular file";  // a FIFO nobody reads
    default: return "cannot be opened: " + os_error_text(error);
  }
}

}  // namespace

std::optional<std::string> not_private(const struct stat& info, bool folder) {
  if (folder && !S_ISDIR(info.st_mode)) return "is not a folder";
  if (!folder && !S_ISREG(info.st_mode)) return "is not a regular file";
  if (info.st_uid != ::geteuid()) return "is owned by uid " + std::to_string(info.st_uid);
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by others (mode " + octal_mode(info.st_mode) + ")";
  if (!folder && info.st_nlink != 1) return "has other names (hard links)";
  return std::nullopt;
}

Result<FileDescriptor> checked_private(int fd, const fs::path& path, bool folder, mode_t mode) {
  const int error = errno;
  FileDescriptor opened(fd);
  if (fd < 0) return Failure{path.string() + " " + open_failure(path, error)};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure{path.string() + " cannot be read: " + os_error_text(errno)};
  if (auto why = not_private(info, folder)) return Failure{path.string() + " " + *why};
  ::fchmod(fd, mode);  // the user's own: only others' read bits can go
  return opened;
}

Result<FileDescriptor> open_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
  return checked_private(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), folder, true, 0700);
}

}  // namespace rdk
