#pragma once

#include <nlohmann/json.hpp>

namespace rdk {
using Json = nlohmann::json;
}  // namespace rdk
