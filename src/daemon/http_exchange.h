// One plain HTTP/1.1 exchange on loopback with libcurl: a single overall
// deadline covers connecting, sending and reading the whole reply.
//
// The request carries the bearer token, so it is only sent once the connection
// stands and the socket at its other end belongs to this user, or to root for
// the system-wide token (root's daemon wrote it); anyone else gets nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "core/json_reader.h"

namespace rdk::daemon {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::string bearer_token;
  std::optional<std::string> json_body;  // sent with "Content-Type: application/json"
  std::chrono::milliseconds deadline;
  // The token is the root-installed daemon's: a peer owned by root may have it.
  // Any other token goes to this user's programs only, since root also opens
  // sockets for services of other users (systemd) and services bind as root
  // before they drop to another user.
  bool root_daemon = false;
};

struct HttpReply {
  unsigned status;
  std::string body;
};

// A reply body larger than the JSON reader takes ends the exchange as a transport
// failure: nothing longer could be read anyway, and a peer that streams without
// end cannot exhaust memory.
inline constexpr size_t kMaxReplyBytes = kMaxJsonBytes;

struct HttpFailure {
  std::string text;  // the HTTP client's error text, or why the request was held back
  // False only when the request provably never left: no connection was made, or
  // the listener was not trusted with the token. Otherwise it may have arrived.
  bool request_sent;
};

using HttpOutcome = std::variant<HttpReply, HttpFailure>;

// A failure when no complete reply arrived.
HttpOutcome http_exchange(const HttpRequest& request);

}  // namespace rdk::daemon
