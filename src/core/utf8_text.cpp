#include "core/utf8_text.h"

#include <glib.h>

namespace rdk {

namespace {

// Unicode White_Space: GLib's space test leaves out U+000B and U+0085.
bool is_white_space(gunichar c) { return g_unichar_isspace(c) || c == 0x0B || c == 0x85; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  return g_utf8_validate_len(bytes.data(), bytes.size(), nullptr);
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const gchar* end = nullptr;
    g_utf8_validate_len(bytes.data(), bytes.size(), &end);
    const size_t valid = static_cast<size_t>(end - bytes.data());
    text.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (bytes.empty()) break;
    // GLib stops at a NUL too, which is valid UTF-8 and kept.
    text.append(bytes.front() == '\0' ? std::string_view("\0", 1) : std::string_view("\xEF\xBF\xBD"));
    bytes.remove_prefix(1);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return {begin, static_cast<size_t>(end - begin)};
}

std::string first_chars(std::string_view text, size_t count) {
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (size_t i = 0; i < count && p < end; ++i) p = g_utf8_next_char(p);
  return std::string(text.data(), p);
}

}  // namespace rdk
