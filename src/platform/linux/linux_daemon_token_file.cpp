#include "platform/daemon_token_file.h"

namespace rdk {

std::filesystem::path system_daemon_token_file() { return "/var/lib/roamdesk/v2/api-token"; }

}  // namespace rdk
