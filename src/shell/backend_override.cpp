#include "shell/backend_override.h"

#include <gio/gio.h>

#include <algorithm>

#include "core/environment.h"
#include "core/g_ptr.h"
#include "core/json.h"
#include "core/log.h"
#include "texts.h"

namespace rdk {

namespace {

bool is_host_name(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

// An IPv4 loopback address written as one. A name is never loopback here: "localhost" may
// resolve to ::1 first, where any local user may have bound the port.
bool is_loopback_address(const std::string& host) {
  const g_ptr<GInetAddress> address{g_inet_address_new_from_string(host.c_str())};
  return address && g_inet_address_get_family(address.get()) == G_SOCKET_FAMILY_IPV4 &&
         g_inet_address_get_is_loopback(address.get());
}

}  // namespace

Result<std::string> backend_origin(std::string_view url) {
  const std::string text(url);
  const g_ptr<GUri, g_uri_unref> uri{g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr)};
  if (!uri) return Failure{text::backend_url_invalid()};
  GUri* parsed = uri.get();

  const std::string scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const std::string_view path = g_uri_get_path(parsed);
  if (scheme != "https" && scheme != "http") return Failure{text::backend_url_scheme()};
  if (!host || !is_host_name(host)) return Failure{text::backend_url_host()};
  if (g_uri_get_userinfo(parsed) || g_uri_get_query(parsed) || g_uri_get_fragment(parsed) ||
      (!path.empty() && path != "/")) {
    return Failure{text::backend_url_not_origin()};
  }
  if (scheme == "http" && !is_loopback_address(host)) return Failure{text::backend_url_http_remote()};

  std::string name(host);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  std::string origin = scheme + "://" + name;
  if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  return origin;
}

BackendOverride read_backend_override() {
  BackendOverride backend;
  if (const std::string url = environment_text("ROAMDESK_BACKEND_URL"); !url.empty()) {
    Result<std::string> origin = backend_origin(url);
    if (origin) backend.origin = origin.value();
    else log::warning("shell", text::backend_url_refused(origin.error()));
  }
  backend.key = environment_text("ROAMDESK_BACKEND_KEY");
  return backend;
}

std::string backend_override_script(const BackendOverride& backend) {
  if (backend.origin.empty() && backend.key.empty()) return "";
  Json value = Json::object();
  if (!backend.origin.empty()) value["url"] = backend.origin;
  if (!backend.key.empty()) value["key"] = backend.key;
  return "Object.defineProperty(window, \"roamdeskBackend\", {value: Object.freeze(" +
         value.dump(-1, ' ', true, Json::error_handler_t::replace) + ")});";
}

}  // namespace rdk
