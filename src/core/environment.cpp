#include "core/environment.h"

#include <cstdlib>

namespace rdk {

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return value;
}

std::string environment_text(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return std::string(value && *value ? value : fallback);
}

}  // namespace rdk
