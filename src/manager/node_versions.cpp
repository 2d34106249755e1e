#include "manager/node_versions.h"

#include "manager/node_discovery.h"

namespace rdk::manager {

std::optional<uint64_t> NodeVersions::major(const std::filesystem::path& node) {
  // Taken before the query: a file that changes meanwhile is asked again next time.
  const std::optional<FileIdentity> identity = file_identity(node);
  const Clock::time_point asked = now_();
  if (identity) {
    std::lock_guard lock(mutex_);
    auto known = answers_.find(node);
    if (known != answers_.end() && known->second.identity == *identity &&
        asked - known->second.asked < kNodeVersionMaxAge) {
      return known->second.major;
    }
  }
  // Unlocked: a hung candidate must not hold up the other manager runs.
  const std::optional<uint64_t> major = node_major(node);
  std::lock_guard lock(mutex_);
  if (identity && major) {
    answers_.insert_or_assign(node, Answer{*identity, *major, asked});
  } else {
    answers_.erase(node);
  }
  return major;
}

}  // namespace rdk::manager
