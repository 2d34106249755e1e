// The process's environment, read one way everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rdk {

// The variable's value; nothing when it is not set (an empty value is a value).
std::optional<std::string> environment_variable(const char* name);

// The variable's value when it is set and not empty, else `fallback`.
std::string environment_text(const char* name, std::string_view fallback = "");

}  // namespace rdk
