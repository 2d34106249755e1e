// The app's only path to roamdesk-daemon: find it (token files, port probing),
// keep the found address in a process-wide cache, run one HTTP exchange with the
// caller's deadline, and turn every failure into one text for the user.
//
// Everything here blocks; callers run it on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json.h"
#include "core/result.h"

namespace rdk::daemon {

struct DaemonEndpoint {
  std::string base_url;  // "http://127.0.0.1:{port}" of the port that answered
  std::string token;     // the bearer token this daemon accepted
};

// Why one exchange gave no JSON value.
struct AttemptError {
  // No usable reply: refused connection, deadline passed, I/O error, or a
  // success status whose body is not JSON.
  struct Transport {
    std::string text;
    // False only when the request provably never reached a daemon (no
    // connection, or a listener not trusted with the token).
    bool request_sent = true;
  };
  // The daemon answered with status 400 or more; message may be empty.
  struct Http {
    uint16_t status;
    std::string message;
  };
  std::variant<Transport, Http> cause;
};

using AttemptOutcome = std::variant<Json, AttemptError>;

// The one call used outside this module: the cached (or freshly discovered)
// endpoint, one exchange, and one repeat after a fresh discovery when the daemon
// seems gone or refuses the token. A POST is repeated only when it provably did
// not reach the daemon (refused token, no connection): one that may have arrived
// is not sent twice.
Result<Json> request(std::string_view method, std::string_view path, const std::optional<Json>& body,
                     std::chrono::seconds deadline);

// Reads the token files and probes GET /status on each port with each token.
Result<DaemonEndpoint> discover_endpoint();

// One exchange with `endpoint`, no retry.
AttemptOutcome attempt(const DaemonEndpoint& endpoint, std::string_view method, std::string_view path,
                       const std::optional<Json>& body, std::chrono::seconds deadline);

// How a reply of `status` reads: a success body must be JSON within the reader's
// limits (else Transport); a failure body gives the message of its first string
// member among "message", "hint", "error".
AttemptOutcome read_reply(unsigned status, std::string_view body);

std::string format_err(const AttemptError& error);

// Empties the endpoint cache, as at process start; for tests and benchmarks.
void forget_cached_endpoint();

}  // namespace rdk::daemon
