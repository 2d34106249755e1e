#include "console/console_url.h"

#include <glib.h>

#include <optional>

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

namespace {

struct Origin {
  std::string scheme;
  std::string host;
  int port;
};

std::optional<Origin> origin_of(const std::string& text) {
  GUri* uri = g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri);
  std::optional<Origin> origin;
  if (host && *host) {
    gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    gchar* lower_host = g_ascii_strdown(host, -1);
    const int port = g_uri_get_port(uri);
    const int usual = g_str_equal(scheme, "https") ? 443 : g_str_equal(scheme, "http") ? 80 : -1;
    origin = Origin{scheme, lower_host, port >= 0 ? port : usual};
    g_free(scheme);
    g_free(lower_host);
  }
  g_uri_unref(uri);
  return origin;
}

}  // namespace

bool same_origin(const std::string& a, const std::string& b) {
  const std::optional<Origin> first = origin_of(a);
  const std::optional<Origin> second = origin_of(b);
  return first && second && first->scheme == second->scheme && first->host == second->host && first->port == second->port;
}

}  // namespace rdk
