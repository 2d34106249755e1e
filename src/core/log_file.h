// The log's file on disk: "roamdesk.log" in a private folder (0700, file 0600),
// moved to "roamdesk.log.1" (and that one to ".2") once it reaches its size, so
// the folder never holds more than three files of that size.
//
// Lines are handed to a writer thread of its own: `append` never waits on the
// disk. The file is opened for each batch, so another process of the app writing
// and rotating the same folder loses nothing of its own. A full or read-only disk
// loses lines and nothing else; a queue that a stalled disk lets grow drops its
// newest lines and says how many it dropped once it writes again.
//
// Only a folder and files of this user's alone hold the log: the folder and the
// file are opened without following a link, and each must belong to the user
// with no group or other write (a file also a regular file with one name).
// Anything else, such as a folder another user made first in a shared state
// folder, is not used: its lines are lost to the file (GLib's log still has
// them), and rotation renames only files that pass the same check.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace rdk {

class LogFile {
 public:
  static constexpr const char* kFileName = "roamdesk.log";
  static constexpr size_t kDefaultMaxBytes = 1024 * 1024;
  static constexpr int kKeptOldFiles = 2;

  // Says why, once, when the file cannot be used (on the writer thread).
  using UnusedNotice = std::function<void(const std::string& why)>;

  // Opens (or makes) the folder and the file at once, on the writer thread.
  explicit LogFile(std::filesystem::path folder, size_t max_bytes = kDefaultMaxBytes, UnusedNotice on_unused = {});
  ~LogFile();  // writes what is queued, then ends the writer
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // `line` ends without a newline; one is added.
  void append(std::string line);

  // Waits at most `deadline` until every line appended so far was written (or lost).
  bool flush(std::chrono::milliseconds deadline);

  const std::filesystem::path& folder() const { return folder_; }

  // Why the last write did not reach the file ("/…/roamdesk is owned by uid
  // 1001"), or nothing when it did.
  std::optional<std::string> unused_because();

 private:
  void run();
  void write_batch(std::deque<std::string> lines);
  void note_unused(std::optional<std::string> why);

  const std::filesystem::path folder_;
  const size_t max_bytes_;
  const UnusedNotice on_unused_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::deque<std::string> queue_;
  size_t dropped_ = 0;
  std::optional<std::string> unused_because_;
  bool told_unused_ = false;
  bool writing_ = true;  // the first opening, before any line
  bool stopping_ = false;
  std::thread writer_;  // last: starts once everything above exists
};

}  // namespace rdk
