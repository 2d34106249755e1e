// Reading a path once to learn whether this process may: the primitive behind
// the Full Disk Access probe.
#pragma once

#include <functional>
#include <string>

namespace rdk {

// One attempt to open a path read-only and read from it once.
struct ReadAttempt {
  enum class Outcome { Read, OpenFailed, ReadFailed };
  Outcome outcome = Outcome::Read;
  int error = 0;  // errno of the failed step
};
using ReadOnce = std::function<ReadAttempt(const std::string& path)>;

// open(2) read-only, one read(2) into a 16-byte buffer (zero bytes count), close.
ReadAttempt read_file_once(const std::string& path);
// opendir(3), one readdir(3), closedir.
ReadAttempt list_directory_once(const std::string& path);

}  // namespace rdk
