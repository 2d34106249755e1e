#include "daemon/daemon_client.h"

#include "core/json_reader.h"
#include "core/log.h"
#include "daemon/discovery_inputs.h"
#include "daemon/http_exchange.h"
#include "platform/platform_texts.h"
#include "texts.h"

namespace rdk::daemon {

namespace {

using namespace std::chrono_literals;

constexpr auto kProbeDeadline = 2s;

std::string base_url(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

// The first string member among "message", "hint", "error" of an object.
std::string error_message(const Json& body) {
  if (!body.is_object()) return {};
  for (const char* key : {"message", "hint", "error"}) {
    auto it = body.find(key);
    if (it != body.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

bool is_unauthorized(const AttemptError& error) {
  auto* http = std::get_if<AttemptError::Http>(&error.cause);
  return http && http->status == 401;
}

bool is_transport(const AttemptError& error) { return std::holds_alternative<AttemptError::Transport>(error.cause); }

// A timeout or a lost or unreadable reply: the daemon may have acted on the request.
bool may_have_arrived(const AttemptError& error) {
  auto* transport = std::get_if<AttemptError::Transport>(&error.cause);
  return transport && transport->request_sent;
}

Result<Json> as_result(AttemptOutcome outcome) {
  if (auto* value = std::get_if<Json>(&outcome)) return std::move(*value);
  return Failure{format_err(std::get<AttemptError>(outcome))};
}

}  // namespace

Result<DaemonEndpoint> DaemonClient::discover() const {
  const std::vector<DaemonToken> tokens = read_daemon_tokens(places_.token_files);
  if (tokens.empty()) {
    log::on_change(log::Level::Warning, "daemon", "discovery", "no token file");
    return Failure{platform_texts().no_daemon_token()};
  }
  std::string last_failure;
  for (uint16_t port : places_.ports) {
    const std::string base = base_url(port);
    for (const DaemonToken& token : tokens) {
      const HttpOutcome reply =
          http_exchange({"GET", base + "/status", token.text, std::nullopt, kProbeDeadline, token.root_daemon});
      if (auto* failure = std::get_if<HttpFailure>(&reply)) {
        last_failure = text::daemon_probe_failed(base, failure->text);
        log::debug("daemon", "probe " + last_failure);
        continue;
      }
      const unsigned status = std::get<HttpReply>(reply).status;
      if (status < 400) {
        log::on_change(log::Level::Info, "daemon", "discovery",
                       "found at " + base + " with token " + std::to_string(&token - tokens.data() + 1) + " of " +
                           std::to_string(tokens.size()));
        return DaemonEndpoint{base, token.text, token.root_daemon};
      }
      if (status == 401) {
        last_failure = text::daemon_probe_token_mismatch(base);
      } else {
        last_failure = text::daemon_probe_http(base, std::to_string(status));
      }
    }
  }
  Failure failed{text::daemon_not_found(last_failure)};
  std::string probed;
  for (uint16_t port : places_.ports) probed += (probed.empty() ? "" : ", ") + std::to_string(port);
  log::on_change(log::Level::Warning, "daemon", "discovery", "none found on ports " + probed + ": " + failed.text);
  return failed;
}

AttemptOutcome attempt(const DaemonEndpoint& endpoint, std::string_view method, std::string_view path,
                       const std::optional<Json>& body, std::chrono::seconds deadline) {
  std::optional<std::string> json_body;
  if (body) json_body = body->dump();
  const HttpOutcome reply = http_exchange(
      {std::string(method), endpoint.base_url + std::string(path), endpoint.token, std::move(json_body), deadline,
       endpoint.root_daemon});
  if (auto* failure = std::get_if<HttpFailure>(&reply)) {
    return AttemptError{AttemptError::Transport{failure->text, failure->request_sent}};
  }
  const HttpReply& answer = std::get<HttpReply>(reply);
  return read_reply(answer.status, answer.body);
}

AttemptOutcome read_reply(unsigned status, std::string_view body) {
  auto parsed = read_json(body);
  if (status < 400) {
    if (!parsed) return AttemptError{AttemptError::Transport{text::daemon_reply_not_json(parsed.error())}};
    return std::move(parsed).value();
  }
  return AttemptError{AttemptError::Http{static_cast<uint16_t>(status), parsed ? error_message(parsed.value()) : ""}};
}

std::string format_err(const AttemptError& error) {
  if (auto* transport = std::get_if<AttemptError::Transport>(&error.cause)) {
    return text::daemon_unreachable(transport->text);
  }
  const auto& http = std::get<AttemptError::Http>(error.cause);
  const std::string status = std::to_string(http.status);
  return http.message.empty() ? text::daemon_http_status(status) : text::daemon_http_status_message(status, http.message);
}

std::optional<DaemonEndpoint> DaemonClient::found() const {
  std::lock_guard lock(mutex_);
  return endpoint_;
}

void DaemonClient::keep(std::optional<DaemonEndpoint> endpoint) {
  std::lock_guard lock(mutex_);
  endpoint_ = std::move(endpoint);
}

Result<Json> DaemonClient::request(std::string_view method, std::string_view path, const std::optional<Json>& body,
                                   std::chrono::seconds deadline) {
  std::optional<DaemonEndpoint> endpoint = found();
  if (!endpoint) {
    auto discovered = discover();
    if (!discovered) return discovered.failure();
    endpoint = discovered.value();
    keep(endpoint);
  }

  AttemptOutcome first = attempt(*endpoint, method, path, body, deadline);
  auto* error = std::get_if<AttemptError>(&first);
  if (!error || !(is_transport(*error) || is_unauthorized(*error))) return as_result(std::move(first));

  // The daemon seems gone or has a new token: find it again and repeat once.
  // What this finds is not cached; the next request discovers and caches afresh.
  // A POST that may have arrived is not repeated: a mount or a connect would run twice.
  keep(std::nullopt);
  if (method == "POST" && may_have_arrived(*error)) return as_result(std::move(first));
  auto rediscovered = discover();
  if (!rediscovered) return Failure{is_transport(*error) ? rediscovered.error() : format_err(*error)};
  return as_result(attempt(rediscovered.value(), method, path, body, deadline));
}

}  // namespace rdk::daemon
