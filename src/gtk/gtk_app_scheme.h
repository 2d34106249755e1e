// Serves the embedded panel on roamdesk://app/ with its MIME types and the
// Content-Security-Policy header. Every request is finished, unknown paths with 404.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace rdk {

// `content_security_policy` goes with every response.
void register_app_scheme(WebKitWebContext* context, std::string content_security_policy);

}  // namespace rdk
