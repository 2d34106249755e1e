// Which file a path names right now, as far as a changed or replaced file can
// be told apart from the one seen before without reading it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace rdk {

struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modified_ns;
  int64_t changed_ns;  // status change: also moves on chmod, rename and a new link
  bool operator==(const FileIdentity&) const = default;
};

// Follows symbolic links; nothing when the path names nothing that can be examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace rdk
