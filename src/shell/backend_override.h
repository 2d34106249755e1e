// The hosted account backend can be replaced when the app starts, without a rebuild (a backend
// on this machine, say): ROAMDESK_BACKEND_URL names its origin, ROAMDESK_BACKEND_KEY its
// publishable key. The panel gets both through a page script, and its Content-Security-Policy
// admits exactly that origin.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace rdk {

struct BackendOverride {
  std::string origin;  // "scheme://host[:port]"; empty keeps the built-in backend
  std::string key;     // empty keeps the built-in key
};

// The origin of `url` when the panel may be pointed at it: https on any host, http only on an
// IPv4 loopback address (127.0.0.0/8), never a name such as localhost, which may lead to
// another user's listener on ::1. No user, query, fragment or path beyond "/"; the host is a
// name or an IPv4 address: WebKit's policy sources cannot name an IPv6 literal, so the panel
// could not reach [::1] even if it were taken.
Result<std::string> backend_origin(std::string_view url);

// Reads the two variables. A URL that is refused is reported on stderr and left out.
BackendOverride read_backend_override();

// The page script that hands the override to the panel as `window.roamdeskBackend`, run before
// the panel's own scripts; empty when nothing is overridden.
std::string backend_override_script(const BackendOverride& backend);

}  // namespace rdk
