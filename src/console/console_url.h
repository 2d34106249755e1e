// A console URL and the workbench port it points at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace rdk {

struct ConsoleUrl {
  std::string text;  // exactly as given: escapes such as %2B in an auto-login ticket stay as they are
  std::string host;  // an IPv6 address without its brackets
  uint16_t port;     // the explicit port; else 443 for https and 80 otherwise
  std::string path;
};

// Checks that `text` is an absolute URL with a usable port; a stray "%" (as in
// "?q=100%") is accepted, as browsers do. Fails with
// "控制台地址无效（{url}）：{the parser's reason}".
Result<ConsoleUrl> parse_console_url(const std::string& text);

// The root page of `url`'s origin: its scheme, host and port with the path "/";
// nothing when `url` is not an absolute URL with a host.
std::optional<std::string> origin_root(const std::string& url);

// True when both are absolute URLs of one origin: scheme and host alike (case aside) and the
// same port, an absent one counting as the scheme's usual port.
bool same_origin(const std::string& a, const std::string& b);

}  // namespace rdk
