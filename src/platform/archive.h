// The diagnostics bundle's container: a gzip-compressed tar archive, which
// every desktop and every support system opens.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace rdk {

// Whether an archive may be written at `archive`: nothing is there yet, or a
// regular file of this user's that the new archive replaces. Anything else (a
// link, a folder, a FIFO, another user's file) is refused and left as it is.
Status may_write_archive(const std::filesystem::path& archive);

// Packs `folder` (its own name as the archive's top folder) into `archive`,
// checked as `may_write_archive` does. The archive is written into a new file
// beside it that only the user may read, then renamed into place. Failures
// carry the packer's text.
Status pack_folder(const std::filesystem::path& folder, const std::filesystem::path& archive);

}  // namespace rdk
