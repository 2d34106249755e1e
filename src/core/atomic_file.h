// Replaces a file's content all at once: the bytes go to a temporary file in the
// same directory, which is then renamed over the target. A crash or a full disk
// leaves either the old content or the new, never a truncated file. An existing
// file's permission bits are kept, except a private file's, which is always 0600;
// a new file and new directories get the modes asked for, less the umask.
//
// Temporary files are named "<file>.XXXXXX"; ones older than a minute are left
// by a write that was interrupted, and the next write removes them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace rdk {

struct NewFileModes {
  mode_t file = 0666;
  mode_t directories = 0777;
  // The file gets exactly `file` even when it exists with other bits.
  bool always = false;
};

// For files that hold secrets: only the user may read them or look inside new folders.
inline constexpr NewFileModes kPrivateFileModes{0600, 0700, true};

// Creates missing parent directories first. Failures carry the system's error text.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, NewFileModes modes = {});

// Gives the content from what the file holds now (a read, a change): a failure
// ends the write with its text and leaves the file as it is.
using Compose = std::function<Result<std::string>()>;

// For a file that other programs also change with a rename of their own: the
// content is composed, written and synced, then composed again right before the
// rename; when the second composition differs (another program replaced the
// file meanwhile) it is written instead and the check repeats, so the slow part
// of a write never hides a change. The window that remains, between the last
// composition and the rename, lasts microseconds: a change renamed into place
// then is still replaced. `<file>.lock` (flock, created 0600) is held from the
// first composition to the rename, so writers in this program and other
// processes of it never interleave.
Status write_file_atomically(const std::filesystem::path& path, const Compose& compose, NewFileModes modes = {});

}  // namespace rdk
