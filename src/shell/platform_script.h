// The panel learns which platform it runs on from the shell, never from the user agent:
// a page script run before the panel's own code sets `window.roamdeskPlatform`.
#pragma once

#include <string>
#include <string_view>

namespace rdk {

std::string platform_script(std::string_view name);

}  // namespace rdk
