#include "shell/platform_script.h"

#include "core/json.h"

namespace rdk {

std::string platform_script(std::string_view name) {
  return "Object.defineProperty(window, \"roamdeskPlatform\", {value: " + Json(std::string(name)).dump() + "});";
}

}  // namespace rdk
