// The version queries of Node.js candidates, remembered for the life of the
// process: a workbench poll would otherwise start Node.js once more just to ask
// its version. A candidate is asked again once its file changed or was replaced
// (another device, inode, size, modification or change time).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/file_identity.h"

namespace rdk::manager {

class NodeVersions {
 public:
  // node_major() of `node`, from memory while its file is the one asked before.
  std::optional<uint64_t> major(const std::filesystem::path& node);

 private:
  struct Answer {
    FileIdentity identity;
    std::optional<uint64_t> major;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Answer> answers_;
};

// The one the manager runs use.
NodeVersions& process_node_versions();

}  // namespace rdk::manager
