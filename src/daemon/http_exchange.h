// One plain HTTP/1.1 exchange on loopback with libcurl: a single overall
// deadline covers connecting, sending and reading the whole reply.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/result.h"

namespace rdk::daemon {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::string bearer_token;
  std::optional<std::string> json_body;  // sent with "Content-Type: application/json"
  std::chrono::milliseconds deadline;
};

struct HttpReply {
  unsigned status;
  std::string body;
};

// A reply body larger than this ends the exchange as a transport failure, so a
// peer that streams without end cannot exhaust memory.
inline constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;

// Fails with the HTTP client's error text when no complete reply arrived.
Result<HttpReply> http_exchange(const HttpRequest& request);

}  // namespace rdk::daemon
