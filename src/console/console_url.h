// A console URL and the workbench port it points at.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace rdk {

struct ConsoleUrl {
  std::string text;  // as parsed, for navigation
  uint16_t port;     // the explicit port; else 443 for https and 80 otherwise
};

// Fails with "控制台地址无效（{url}）：{the parser's reason}".
Result<ConsoleUrl> parse_console_url(const std::string& text);

}  // namespace rdk
