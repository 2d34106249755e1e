#include "core/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace rdk {

namespace fs = std::filesystem;

namespace {

// A disk that stalls must not let the queue take the app's memory.
constexpr size_t kMaxQueuedLines = 10000;

void make_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

off_t file_size(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? info.st_size : 0;
}

}  // namespace

LogFile::LogFile(fs::path folder, size_t max_bytes)
    : folder_(std::move(folder)), max_bytes_(max_bytes), writer_([this] { run(); }) {}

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

void LogFile::run() {
  std::unique_lock lock(mutex_);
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
  make_private_folder(folder_);
  const fs::path path = folder_ / kFileName;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (file_size(fd) >= static_cast<off_t>(max_bytes_)) {
    ::close(fd);
    rotate();
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
  }
  ::fchmod(fd, 0600);
  std::string bytes;
  for (std::string& line : lines) bytes += std::move(line) + "\n";
  (void)write_all(fd, bytes);
  ::close(fd);
}

// roamdesk.log.1 → .2, roamdesk.log → .1; the oldest falls off.
void LogFile::rotate() {
  auto numbered = [&](int n) { return folder_ / (std::string(kFileName) + "." + std::to_string(n)); };
  for (int n = kKeptOldFiles - 1; n >= 1; --n) std::rename(numbered(n).c_str(), numbered(n + 1).c_str());
  std::rename((folder_ / kFileName).c_str(), numbered(1).c_str());
}

}  // namespace rdk
