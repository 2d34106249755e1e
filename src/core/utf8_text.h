// UTF-8 text from outside (child processes, token files, paths): validation,
// lossy decoding, trimming and cutting by characters. GLib does the decoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rdk {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD (NUL bytes kept).
std::string utf8_lossy(std::string_view bytes);

// `text` without Unicode white space (the White_Space property) at either end;
// `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// At most the first `count` characters (not bytes) of valid UTF-8.
std::string first_chars(std::string_view text, size_t count);

}  // namespace rdk
