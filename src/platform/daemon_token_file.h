// Where the installed daemon keeps its system-wide API token file. The app only
// reads it; the per-user file (~/.roamdesk/v2/api-token) is tried after it.
#pragma once

#include <filesystem>

namespace rdk {

// Linux: /var/lib/roamdesk/v2/api-token. macOS: /Library/Application Support/Roamdesk/v2/api-token.
std::filesystem::path system_daemon_token_file();

}  // namespace rdk
