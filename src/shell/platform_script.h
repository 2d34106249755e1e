// The panel learns which platform it runs on and which language to speak from the shell,
// never from the user agent: page scripts run before the panel's own code set
// `window.roamdeskPlatform` and `window.roamdeskLanguage` ("zh-CN" or "en"); the platform also
// marks the root element (`data-platform`) for the stylesheet.
#pragma once

#include <string>
#include <string_view>

#include "core/language.h"

namespace rdk {

std::string platform_script(std::string_view name);
std::string language_script(Language language);

}  // namespace rdk
