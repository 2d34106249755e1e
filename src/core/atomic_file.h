// Replaces a file's content all at once: the bytes go to a temporary file in the
// same directory, which is then renamed over the target. A crash or a full disk
// leaves either the old content or the new, never a truncated file. An existing
// file's permission bits are kept; a new file gets 0666 less the umask.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace rdk {

// Creates missing parent directories first. Failures carry the system's error text.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The system's text for errno `code`, e.g. "Permission denied (os error 13)".
std::string os_error_text(int code);

}  // namespace rdk
