// The diagnostics bundle's container: a gzip-compressed tar archive, which
// every desktop and every support system opens.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace rdk {

// Packs `folder` (its own name as the archive's top folder) into `archive`,
// which only the user may read. Failures carry the packer's text.
Status pack_folder(const std::filesystem::path& folder, const std::filesystem::path& archive);

}  // namespace rdk
