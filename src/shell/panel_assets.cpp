#include "shell/panel_assets.h"

#include <array>
#include <utility>

#include "build_settings.h"
#include "core/language.h"
#include "shell/embedded_files.h"

namespace rdk {

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  }};
  for (const auto& [extension, type] : types) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

AssetResponse panel_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  if (path == "/index.html" && app_language() == Language::English) path = "/index.en.html";
  const EmbeddedFile* file = find_embedded(panel_files(), path);
  if (!file) return {404, "text/plain; charset=utf-8", "Not Found"};
  return {200, mime_type_for(path), file->bytes};
}

std::string panel_content_security_policy(const BackendOverride& backend) {
  const std::string hosted = build::kBackendOriginPattern;
  // The bridge travels over WebKit script messages, which have no network origin,
  // so connect-src names only the daemon and the hosted backend besides 'self'.
  std::string connect = "'self' http://127.0.0.1:19527 https://" + hosted + " wss://" + hosted;
  // An https backend is also reached over wss, as the hosted one is; an http one is on loopback.
  if (backend.origin.starts_with("https://")) connect += " " + backend.origin + " wss://" + backend.origin.substr(8);
  else if (!backend.origin.empty()) connect += " " + backend.origin;
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
         "connect-src " + connect + "; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";
}

}  // namespace rdk
