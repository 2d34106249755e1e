// The app's own origin: the panel is served on the custom scheme "roamdesk" under
// the host "app", and only pages there may use the bridge.
#pragma once

#include <string>
#include <string_view>

namespace rdk {

inline constexpr std::string_view kAppScheme = "roamdesk";
inline constexpr std::string_view kAppHost = "app";
inline constexpr std::string_view kPanelUrl = "roamdesk://app/index.html";

// True when `uri` is an absolute URI on roamdesk://app (any path, no port, no user).
bool is_app_origin(std::string_view uri);

}  // namespace rdk
