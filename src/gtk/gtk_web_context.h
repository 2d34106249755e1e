// The one WebKit web context of the app: the embedded panel's URI scheme, the
// website data under the app's own directory, and, when asked, automation.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace rdk {

// `automation_view` answers WebKitWebDriver's request for a browsing context;
// it is used only when `automation` is set.
WebKitWebContext* create_web_context(bool automation, std::function<WebKitWebView*()> automation_view);

}  // namespace rdk
