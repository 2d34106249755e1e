// The bridge in the main window's webview: the page API, the link handling and
// the bridge's own script world in the top frame, and the script message
// handler with reply. Only the main window's content manager gets these.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "core/json.h"
#include "shell/bridge.h"

namespace rdk {

// Messages are answered only while `on_app_origin()` holds. `settings_script`, when not
// empty, runs in the page before the page API (the run-time backend override).
WebKitUserContentManager* create_bridge_content_manager(Bridge& bridge, const std::string& settings_script,
                                                        std::function<bool()> on_app_origin);

// Hands an event to the page API's listeners in `view`.
void emit_to_page(WebKitWebView* view, const std::string& event, const Json& payload);

}  // namespace rdk
