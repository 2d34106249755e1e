// The version queries of Node.js candidates, remembered for a while: a
// workbench poll would otherwise start Node.js once more just to ask its
// version. Only answers are remembered (a query that failed, say timed out
// under load, is asked again next time), each for ten minutes (a version
// manager's shim stays the same file while the version it runs changes), and a
// candidate is asked again at once when its file changed or was replaced
// (another device, inode, size, modification or change time).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/file_identity.h"

namespace rdk::manager {

inline constexpr std::chrono::minutes kNodeVersionMaxAge{10};

class NodeVersions {
 public:
  using Clock = std::chrono::steady_clock;
  explicit NodeVersions(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // node_major() of `node`, from memory while its file is the one that answered lately.
  std::optional<uint64_t> major(const std::filesystem::path& node);

 private:
  struct Answer {
    FileIdentity identity;
    uint64_t major;
    Clock::time_point asked;
  };
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::map<std::filesystem::path, Answer> answers_;
};

}  // namespace rdk::manager
