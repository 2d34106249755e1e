#include "console/console_url.h"

#include <glib.h>

#include <optional>

#include "core/g_ptr.h"
#include "texts.h"

namespace rdk {

Result<ConsoleUrl> parse_console_url(const std::string& text) {
  GError* failed = nullptr;
  // Parsed only to be checked: rebuilding the text from the parts would decode
  // the escapes the page put into the query.
  const g_ptr<GUri, g_uri_unref> uri{
      g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), &failed)};
  if (!uri) {
    const g_ptr<GError, g_error_free> error{failed};
    return Failure{text::console_url_invalid(text, error->message)};
  }
  const int explicit_port = g_uri_get_port(uri.get());
  const bool https = g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") == 0;
  const char* host = g_uri_get_host(uri.get());
  return ConsoleUrl{text, host ? host : "", static_cast<uint16_t>(explicit_port >= 0 ? explicit_port : https ? 443 : 80),
                    g_uri_get_path(uri.get())};
}

namespace {

struct Origin {
  std::string scheme;
  std::string host;
  int port;
};

std::optional<Origin> origin_of(const std::string& text) {
  const g_ptr<GUri, g_uri_unref> uri{
      g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr)};
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri.get());
  if (!host || !*host) return std::nullopt;
  const g_ptr<gchar, g_free> scheme{g_ascii_strdown(g_uri_get_scheme(uri.get()), -1)};
  const g_ptr<gchar, g_free> lower_host{g_ascii_strdown(host, -1)};
  const int port = g_uri_get_port(uri.get());
  const int usual = g_str_equal(scheme.get(), "https") ? 443 : g_str_equal(scheme.get(), "http") ? 80 : -1;
  return Origin{scheme.get(), lower_host.get(), port >= 0 ? port : usual};
}

}  // namespace

std::optional<std::string> origin_root(const std::string& url) {
  const g_ptr<GUri, g_uri_unref> uri{
      g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr)};
  if (!uri || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get())) return std::nullopt;
  const g_ptr<gchar, g_free> root{g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri.get()), nullptr,
                                             g_uri_get_host(uri.get()), g_uri_get_port(uri.get()), "/", nullptr,
                                             nullptr)};
  return std::string(root.get());
}

bool same_origin(const std::string& a, const std::string& b) {
  const std::optional<Origin> first = origin_of(a);
  const std::optional<Origin> second = origin_of(b);
  return first && second && first->scheme == second->scheme && first->host == second->host && first->port == second->port;
}

}  // namespace rdk
