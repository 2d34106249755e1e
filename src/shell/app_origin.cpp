#include "shell/app_origin.h"

#include <glib.h>

#include <memory>

namespace rdk {

bool is_app_origin(std::string_view uri) {
  std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> guard(parsed, g_uri_unref);
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  return scheme && host && kAppScheme == scheme && kAppHost == host && g_uri_get_port(parsed) == -1 &&
         g_uri_get_userinfo(parsed) == nullptr;
}

}  // namespace rdk
