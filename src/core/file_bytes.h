// Reading a file that something outside the app may have put there: never more
// than the caller's limit, never blocking on a pipe, never following into a
// directory or a device.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace rdk {

// The bytes of the regular file at `path`; a file longer than `limit` gives its
// first `limit` + 1 bytes, so the caller can tell it is too long without holding
// it whole. No value when nothing is there (ENOENT). Anything else that keeps it
// from being read (a directory, no permission, a pipe) fails with the system's text.
Result<std::optional<std::string>> read_file_bounded(const std::filesystem::path& path, size_t limit);

}  // namespace rdk
