#include "core/atomic_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_descriptor.h"
#include "core/os_error.h"

namespace rdk {

namespace {

// mkdir for each missing ancestor, outermost first, so each gets `mode`.
Status create_missing_directories(const std::filesystem::path& dir, mode_t mode) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (auto p = dir; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) return Failure{os_error_text(errno)};
  }
  return {};
}

// "<file>." and the six letters or digits of mkstemp.
bool is_temporary_of(const std::string& name, const std::string& file) {
  if (name.size() != file.size() + 7 || !name.starts_with(file + ".")) return false;
  return std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A write takes well under a minute: an older temporary file is what an
// interrupted write left behind. Failures here never stop the write.
void remove_stale_temporaries(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const auto stale_before = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  const std::string file = path.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!is_temporary_of(it->path().filename().string(), file) || !it->is_regular_file(entry_ec)) continue;
    const auto written = it->last_write_time(entry_ec);
    if (!entry_ec && written < stale_before) fs::remove(it->path(), entry_ec);
  }
}

// Empties the temporary file and writes `bytes` to disk.
Status fill(int fd, std::string_view bytes) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return Failure{os_error_text(errno)};
  if (Status written = write_all(fd, bytes); !written) return written;
  if (::fsync(fd) != 0) return Failure{os_error_text(errno)};
  return {};
}

// At most this many compositions are written before one is renamed unchecked:
// a file that changes faster than it is written takes the latest one then.
constexpr int kMaxRounds = 4;

Status replace(const std::filesystem::path& path, const Compose& compose, NewFileModes modes) {
  remove_stale_temporaries(path);

  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;

  // A new file's mode is asked of the kernel, which takes the umask off: no
  // need to learn the umask, which setting it would race with other threads.
  std::string temp = path.string() + ".XXXXXX";
  int fd = g_mkstemp_full(temp.data(), O_RDWR | O_CLOEXEC, replacing ? 0600 : modes.file);
  if (fd < 0) return Failure{os_error_text(errno)};

  Status written;
  if (modes.always || replacing) {
    if (::fchmod(fd, modes.always ? modes.file : existing.st_mode & 07777) != 0) written = Failure{os_error_text(errno)};
  }
  Result<std::string> bytes = written ? compose() : Result<std::string>(written.failure());
  if (!bytes) written = bytes.failure();
  for (int round = 1; written; ++round) {
    written = fill(fd, bytes.value());
    if (!written || round == kMaxRounds) break;
    Result<std::string> now = compose();
    if (!now) written = now.failure();
    else if (now.value() == bytes.value()) break;
    else bytes = std::move(now);
  }
  // Closed by hand, not by a FileDescriptor: a failed close can be the write's own failure.
  if (::close(fd) != 0 && written) written = Failure{os_error_text(errno)};
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = Failure{os_error_text(errno)};
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, NewFileModes modes) {
  if (Status made = create_missing_directories(path.parent_path(), modes.directories); !made) return made;
  return replace(path, [bytes]() -> Result<std::string> { return std::string(bytes); }, modes);
}

Status write_file_atomically(const std::filesystem::path& path, const Compose& compose, NewFileModes modes) {
  if (Status made = create_missing_directories(path.parent_path(), modes.directories); !made) return made;
  const std::string lock_name = path.string() + ".lock";
  // Closing the lock's descriptor lets the next writer in.
  const FileDescriptor lock{::open(lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (!lock.is_open()) return Failure{os_error_text(errno)};
  int locked;
  do {
    locked = ::flock(lock.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 ? replace(path, compose, modes) : Status(Failure{os_error_text(errno)});
}

}  // namespace rdk
