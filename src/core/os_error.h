// The one text for a system call's failure, the same wherever it is shown.
#pragma once

#include <string>

namespace rdk {

// The system's text for errno `code`, e.g. "Permission denied (os error 13)".
std::string os_error_text(int code);

}  // namespace rdk
