#include "console/console_url.h"

#include <glib.h>

namespace rdk {

Result<ConsoleUrl> parse_console_url(const std::string& text) {
  GError* error = nullptr;
  // Parsed only to be checked: rebuilding the text from the parts would decode
  // the escapes the page put into the query.
  GUri* uri = g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), &error);
  if (!uri) {
    std::string reason = error->message;
    g_error_free(error);
    return Failure{"控制台地址无效（" + text + "）：" + reason};
  }
  const int explicit_port = g_uri_get_port(uri);
  const bool https = g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0;
  const char* host = g_uri_get_host(uri);
  ConsoleUrl url{text, host ? host : "", static_cast<uint16_t>(explicit_port >= 0 ? explicit_port : https ? 443 : 80)};
  g_uri_unref(uri);
  return url;
}

}  // namespace rdk
