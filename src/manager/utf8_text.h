// Text from child processes: bytes decoded as UTF-8 and trimmed of white space.
#pragma once

#include <string>
#include <string_view>

namespace rdk::manager {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// `text` without Unicode white space at either end; `text` must be valid UTF-8.
std::string_view trim(std::string_view text);

}  // namespace rdk::manager
