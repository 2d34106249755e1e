#include "core/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_descriptor.h"
#include "core/private_files.h"
#include "core/result.h"

namespace rdk {

namespace fs = std::filesystem;

namespace {

// A disk that stalls must not let the queue take the app's memory.
constexpr size_t kMaxQueuedLines = 10000;

// O_NONBLOCK: a FIFO found there must not hold the writer.
Result<FileDescriptor> open_file(const FileDescriptor& folder, const fs::path& path) {
  const int fd = ::openat(folder.get(), path.filename().c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  return checked_private(fd, path, false, 0600);
}

// roamdesk.log.1 → .2, roamdesk.log → .1; the oldest falls off. A name that
// does not pass the check stays where it is.
void rotate(const FileDescriptor& folder) {
  auto name = [](int n) { return std::string(LogFile::kFileName) + (n == 0 ? "" : "." + std::to_string(n)); };
  for (int n = LogFile::kKeptOldFiles - 1; n >= 0; --n) {
    struct stat info {};
    if (::fstatat(folder.get(), name(n).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || not_private(info, false)) continue;
    ::renameat(folder.get(), name(n).c_str(), folder.get(), name(n + 1).c_str());
  }
}

off_t file_size(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? info.st_size : 0;
}

}  // namespace

LogFile::LogFile(fs::path folder, size_t max_bytes, UnusedNotice on_unused)
    : folder_(std::move(folder)), max_bytes_(max_bytes), on_unused_(std::move(on_unused)), writer_([this] { run(); }) {}

LogFile::~LogFile() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void LogFile::append(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueuedLines) {
      ++dropped_;
      return;
    }
    queue_.push_back(std::move(line));
  }
  wake_.notify_one();
}

bool LogFile::flush(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  return written_.wait_for(lock, deadline, [this] { return queue_.empty() && !writing_; });
}

std::optional<std::string> LogFile::unused_because() {
  std::lock_guard lock(mutex_);
  return unused_because_;
}

void LogFile::run() {
  write_batch({});  // a file that cannot be used is known before the first line
  std::unique_lock lock(mutex_);
  writing_ = false;
  written_.notify_all();
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    std::deque<std::string> batch = std::exchange(queue_, {});
    if (dropped_ > 0) {
      batch.push_back("(" + std::to_string(std::exchange(dropped_, 0)) + " log lines dropped: the disk was too slow)");
    }
    writing_ = true;
    lock.unlock();
    write_batch(std::move(batch));
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
}

void LogFile::write_batch(std::deque<std::string> lines) {
  auto folder = open_private_folder(folder_);
  if (!folder) {
    note_unused(folder.error());
    return;
  }
  const fs::path path = folder_ / kFileName;
  auto file = open_file(folder.value(), path);
  if (file && file_size(file.value().get()) >= static_cast<off_t>(max_bytes_)) {
    rotate(folder.value());
    file = open_file(folder.value(), path);
  }
  if (!file) {
    note_unused(file.error());
    return;
  }
  note_unused(std::nullopt);
  std::string bytes;
  for (std::string& line : lines) bytes += std::move(line) + "\n";
  (void)write_all(file.value().get(), bytes);
}

void LogFile::note_unused(std::optional<std::string> why) {
  bool tell;
  {
    std::lock_guard lock(mutex_);
    tell = why && !std::exchange(told_unused_, true);
    unused_because_ = why;
  }
  if (tell && on_unused_) on_unused_(*why);
}

}  // namespace rdk
