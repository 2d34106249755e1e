// Reading one member of outside JSON without trusting its shape.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"

namespace rdk {

// The string member `key` of `value`; nothing when `value` is not an object or
// the member is missing or not a string.
inline std::optional<std::string> text_member(const Json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace rdk
