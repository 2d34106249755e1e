// Folders and files of this user's alone, for what no other local user may read
// or plant: the log, the web engine's stored data. Each is opened without
// following a link and used only while it belongs to the user with no group or
// other write (a file also a regular file with one name); then it gets exactly
// the mode asked for, so read bits an earlier, looser run left are taken away.
// Anything else, such as a folder another user made first in a shared folder, is
// refused with the reason ("/…/roamdesk is owned by uid 1001").
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/file_descriptor.h"
#include "core/result.h"

namespace rdk {

// Why what `info` describes is not private, or nothing when it is the user's
// alone and, as asked, a folder or a regular file with one name.
std::optional<std::string> not_private(const struct stat& info, bool folder);

// `fd`, just opened at `path` without following a link (else -1 with errno set),
// once what it opened is private; its mode is then set to exactly `mode`.
Result<FileDescriptor> checked_private(int fd, const std::filesystem::path& path, bool folder, mode_t mode);

// Opens `folder` (made 0700 when missing, with its parents) as a private folder of mode 0700.
Result<FileDescriptor> open_private_folder(const std::filesystem::path& folder);

}  // namespace rdk
