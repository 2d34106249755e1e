// How the embedded panel is served: the response for a path on the app's scheme.
#pragma once

#include <string>
#include <string_view>

#include "shell/backend_override.h"

namespace rdk {

struct AssetResponse {
  int status = 200;  // 200, or 404 for a path that is not embedded
  std::string_view mime_type;
  std::string_view body;
};

// "/" serves "/index.html", which is the page in the app's language (the build writes the
// English one as "/index.en.html"); a query or fragment never reaches here (the caller passes
// the path).
AssetResponse panel_asset(std::string_view path);

// The Content-Security-Policy sent with every panel response. The backend's
// project subdomains come from the build settings; a backend given at run time is
// admitted by its exact origin.
std::string panel_content_security_policy(const BackendOverride& backend = {});

// The MIME type for a file name by its extension; "application/octet-stream" otherwise.
std::string_view mime_type_for(std::string_view path);

}  // namespace rdk
