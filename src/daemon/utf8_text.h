// Small UTF-8 text operations on byte strings (GLib does the decoding).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rdk::daemon {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Drops leading and trailing Unicode white space (the White_Space property).
std::string trim_unicode_whitespace(std::string_view utf8);

// At most the first `count` characters (not bytes) of valid UTF-8.
std::string first_chars(std::string_view utf8, size_t count);

}  // namespace rdk::daemon
