#include "utf8_text.h"

#include <glib.h>

namespace rdk::daemon {

namespace {

// g_unichar_isspace covers the separators Zs, Zl, Zp and \t \n \r \f; the
// White_Space property adds the vertical tab and NEL.
bool is_white_space(gunichar c) { return g_unichar_isspace(c) || c == 0x0B || c == 0x85; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

std::string utf8_lossy(std::string_view bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

std::string trim_unicode_whitespace(std::string_view utf8) {
  const char* begin = utf8.data();
  const char* end = utf8.data() + utf8.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

std::string first_chars(std::string_view utf8, size_t count) {
  const char* p = utf8.data();
  const char* end = utf8.data() + utf8.size();
  for (size_t i = 0; i < count && p < end; ++i) p = g_utf8_next_char(p);
  return std::string(utf8.data(), p);
}

}  // namespace rdk::daemon
