// Replaces a file's content all at once: the bytes go to a temporary file in the
// same directory, which is then renamed over the target. A crash or a full disk
// leaves either the old content or the new, never a truncated file. An existing
// file's permission bits are kept; a new file and new directories get the modes
// asked for, less the umask.
//
// Temporary files are named "<file>.XXXXXX"; ones older than a minute are left
// by a write that was interrupted, and the next write removes them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace rdk {

struct NewFileModes {
  mode_t file = 0666;
  mode_t directories = 0777;
};

// For files that hold secrets: only the user may read them or look inside their folders.
inline constexpr NewFileModes kPrivateFileModes{0600, 0700};

// Creates missing parent directories first. Failures carry the system's error text.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, NewFileModes modes = {});

// The system's text for errno `code`, e.g. "Permission denied (os error 13)".
std::string os_error_text(int code);

}  // namespace rdk
