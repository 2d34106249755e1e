// Showing a file the app wrote (a diagnostics bundle) in the desktop's file manager.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace rdk {

// Opens the file manager on `file`'s folder with `file` selected where the file
// manager can do that, else on the folder. Fails only when neither can start.
Status show_in_file_manager(const std::filesystem::path& file);

}  // namespace rdk
