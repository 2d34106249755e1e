// The app's only path to roamdesk-daemon: find it at the places it is given
// (token files, ports), keep the found address, run one HTTP exchange with the
// caller's deadline, and turn every failure into one text for the user.
//
// Everything here blocks; callers run it on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "daemon/discovery_inputs.h"

namespace rdk::daemon {

struct DaemonEndpoint {
  std::string base_url;  // "http://127.0.0.1:{port}" of the port that answered
  std::string token;     // the bearer token this daemon accepted
  bool root_daemon = false;  // the token is the system-wide one, so root may receive it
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

// Where the daemon is looked for.
struct DaemonPlaces {
  // Read in this order; each gives at most one token.
  std::vector<TokenFile> token_files;
  // Probed in this order, with every token on a port before the next port.
  std::vector<uint16_t> ports;
};

// One client serves every command and the diagnostics: they share the found daemon.
class DaemonClient {
 public:
  explicit DaemonClient(DaemonPlaces places) : places_(std::move(places)) {}
  DaemonClient(const DaemonClient&) = delete;
  DaemonClient& operator=(const DaemonClient&) = delete;

  // The found (or freshly discovered) endpoint, one exchange, and one repeat
  // after a fresh discovery when the daemon seems gone or refuses the token. A
  // POST is repeated only when it provably did not reach the daemon (refused
  // token, no connection): one that may have arrived is not sent twice.
  Result<Json> request(std::string_view method, std::string_view path, const std::optional<Json>& body,
                       std::chrono::seconds deadline);

  // Reads the token files and probes GET /status on each port with each token.
  Result<DaemonEndpoint> discover() const;

  const DaemonPlaces& places() const { return places_; }

 private:
  std::optional<DaemonEndpoint> found() const;
  void keep(std::optional<DaemonEndpoint> endpoint);

  const DaemonPlaces places_;
  // Guards only copying, storing and emptying the endpoint: never held while
  // files are read or the network is used.
  mutable std::mutex mutex_;
  std::optional<DaemonEndpoint> endpoint_;
};

// One exchange with `endpoint`, no retry.
AttemptOutcome attempt(const DaemonEndpoint& endpoint, std::string_view method, std::string_view path,
                       const std::optional<Json>& body, std::chrono::seconds deadline);

// How a reply of `status` reads: a success body must be JSON within the reader's
// limits (else Transport); a failure body gives the message of its first string
// member among "message", "hint", "error".
AttemptOutcome read_reply(unsigned status, std::string_view body);

std::string format_err(const AttemptError& error);

}  // namespace rdk::daemon
