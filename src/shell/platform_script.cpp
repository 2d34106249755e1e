#include "shell/platform_script.h"

#include "core/json.h"

namespace rdk {

namespace {

std::string window_constant(std::string_view name, std::string_view value) {
  return "Object.defineProperty(window, \"" + std::string(name) + "\", {value: " + Json(std::string(value)).dump() + "});";
}

}  // namespace

// The root element carries the platform too, for the stylesheet: page scripts run once it exists,
// before anything is drawn.
std::string platform_script(std::string_view name) {
  return window_constant("roamdeskPlatform", name) + "document.documentElement.dataset.platform = " +
         Json(std::string(name)).dump() + ";";
}

std::string language_script(Language language) { return window_constant("roamdeskLanguage", language_tag(language)); }

}  // namespace rdk
