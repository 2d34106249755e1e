// The one WebKit web context of the app: the embedded panel's URI scheme, the
// website data under the app's own directory, and, when asked, automation.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace rdk {

// `panel_policy` is the panel's Content-Security-Policy. `main_view` is the one view the panel
// is served to, and answers WebKitWebDriver's request for a browsing context when `automation` is set.
WebKitWebContext* create_web_context(std::string panel_policy, bool automation,
                                     std::function<WebKitWebView*()> main_view);

}  // namespace rdk
