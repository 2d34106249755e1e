// The log's file on disk: "roamdesk.log" in a private folder (0700, file 0600),
// moved to "roamdesk.log.1" (and that one to ".2") once it reaches its size, so
// the folder never holds more than three files of that size.
//
// Lines are handed to a writer thread of its own: `append` never waits on the
// disk. The file is opened for each batch, so another process of the app writing
// and rotating the same folder loses nothing of its own. A full or read-only disk
// loses lines and nothing else; a queue that a stalled disk lets grow drops its
// newest lines and says how many it dropped once it writes again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace rdk {

class LogFile {
 public:
  static constexpr const char* kFileName = "roamdesk.log";
  static constexpr size_t kDefaultMaxBytes = 1024 * 1024;
  static constexpr int kKeptOldFiles = 2;

  explicit LogFile(std::filesystem::path folder, size_t max_bytes = kDefaultMaxBytes);
  ~LogFile();  // writes what is queued, then ends the writer
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // `line` ends without a newline; one is added.
  void append(std::string line);

  // Waits at most `deadline` until every line appended so far was written (or lost).
  bool flush(std::chrono::milliseconds deadline);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  void run();
  void write_batch(std::deque<std::string> lines);
  void rotate();

  const std::filesystem::path folder_;
  const size_t max_bytes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::deque<std::string> queue_;
  size_t dropped_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  std::thread writer_;  // last: starts once everything above exists
};

}  // namespace rdk
