// Serves the embedded panel on roamdesk://app/ with its MIME types and the
// Content-Security-Policy header, to the main window's view only: the panel's origin holds the
// account's tokens. Every request is finished; unknown paths and other views get 404.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace rdk {

// `content_security_policy` goes with every response; `panel_view` names the one view served.
void register_app_scheme(WebKitWebContext* context, std::string content_security_policy,
                         std::function<WebKitWebView*()> panel_view);

}  // namespace rdk
