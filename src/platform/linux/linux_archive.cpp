#include "platform/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/os_error.h"
#include "core/utf8_text.h"
#include "platform/process.h"
#include "texts.h"

namespace rdk {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kPackDeadline{30};

Failure system_failure(const fs::path& path) { return Failure{text::file_failed(path.string(), os_error_text(errno))}; }

// A file this call created (O_CREAT | O_EXCL | O_NOFOLLOW, 0600), hidden beside
// `archive`: no link can redirect it and nobody else can have opened it.
struct NewFile {
  int fd;
  fs::path path;
};

Result<NewFile> create_file_beside(const fs::path& archive) {
  std::string path = (archive.parent_path() / ("." + archive.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(path.data(), O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return system_failure(archive.parent_path());
  ::fchmod(fd, 0600);  // mkostemp's 0600 less the umask: never more, here exactly
  return NewFile{fd, path};
}

// tar writes the archive to its stdout, which is `fd`.
Status run_tar(const fs::path& folder, int fd) {
  ProcessRequest request{"tar",
                         {"-czf", "-", "-C", folder.parent_path().string(), "--", folder.filename().string()},
                         std::nullopt,
                         kPackDeadline};
  request.stdout_fd = fd;
  auto run = run_process(request);
  if (!run) return Failure{text::tar_failed(run.error())};
  if (!run.value().success()) return Failure{text::tar_failed(trim_white_space(utf8_lossy(run.value().err)))};
  return {};
}

}  // namespace

Status may_write_archive(const fs::path& archive) {
  struct stat info {};
  if (::lstat(archive.c_str(), &info) != 0) return errno == ENOENT ? Status{} : system_failure(archive);
  if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) return {};
  return Failure{text::archive_path_taken(archive.string())};
}

Status pack_folder(const fs::path& folder, const fs::path& archive) {
  if (Status writable = may_write_archive(archive); !writable) return writable;
  auto file = create_file_beside(archive);
  if (!file) return file.failure();
  const auto [fd, temporary] = file.value();
  Status packed = run_tar(folder, fd);
  if (packed && ::fsync(fd) != 0) packed = system_failure(temporary);
  ::close(fd);
  // A rename replaces the name itself and never follows a link planted there since.
  if (packed && ::rename(temporary.c_str(), archive.c_str()) != 0) packed = system_failure(archive);
  if (!packed) ::unlink(temporary.c_str());
  return packed;
}

}  // namespace rdk
