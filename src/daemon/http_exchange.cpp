#include "daemon/http_exchange.h"

#include <curl/curl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "core/log.h"
#include "platform/loopback_listener.h"
#include "texts.h"

namespace rdk::daemon {

namespace {

struct CurlEasyDelete {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListDelete {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl_global_init is not thread-safe on every build; run it once.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
  std::string body;
  bool overflowed = false;
};

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  if (sink->body.size() + bytes > kMaxReplyBytes) {
    sink->overflowed = true;
    return 0;  // makes curl abort the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

// Who received this connection, asked of the kernel by its two ends: another
// user's program must not get the token, whoever else listens on the port.
bool peer_trusted(const ConnectionEnds& connection, bool root_daemon) {
  const std::optional<uid_t> owner = connection_peer_owner(connection);
  const bool own = owner == ::geteuid();
  const bool trusted = own || (owner == 0 && root_daemon);
  std::string verdict = own       ? "owned by this user"
                        : trusted ? "owned by root, the system-wide token's daemon"
                        : owner   ? "owned by uid " + std::to_string(*owner) + ": token not sent"
                                  : "owner unknown: token not sent";
  log::on_change(trusted ? log::Level::Info : log::Level::Warning, "daemon",
                 "peer on port " + std::to_string(connection.remote_port), verdict);
  return trusted;
}

// Runs once the connection stands, right before the request goes out.
struct SendCheck {
  bool root_daemon = false;
  bool reached = false;  // the request was let go
  bool refused = false;  // the peer was not trusted
};

bool is_port(int number) { return number >= 0 && number <= 0xFFFF; }

int check_before_sending(void* data, char* primary_ip, char* local_ip, int primary_port, int local_port) {
  auto* check = static_cast<SendCheck*>(data);
  if (!is_port(primary_port) || !is_port(local_port) ||
      !peer_trusted({local_ip, static_cast<uint16_t>(local_port), primary_ip, static_cast<uint16_t>(primary_port)},
                    check->root_daemon)) {
    check->refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  check->reached = true;
  return CURL_PREREQFUNC_OK;
}

// The headers carry the token: they are never logged (no CURLOPT_VERBOSE).
curl_slist* request_headers(const HttpRequest& request) {
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Authorization: Bearer " + request.bearer_token).c_str());
  // A body-less POST still goes out with "Content-Length: 0"; "Content-Type:"
  // drops curl's form default, "Expect:" its 100-continue round trip.
  headers = curl_slist_append(headers, request.json_body ? "Content-Type: application/json" : "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");
  return headers;
}

}  // namespace

HttpOutcome http_exchange(const HttpRequest& request) {
  init_curl_once();
  std::unique_ptr<CURL, CurlEasyDelete> easy(curl_easy_init());
  if (!easy) return HttpFailure{"curl_easy_init failed", false};
  std::unique_ptr<curl_slist, CurlListDelete> headers(request_headers(request));
  BodySink sink;
  SendCheck check{.root_daemon = request.root_daemon};
  char error[CURL_ERROR_SIZE] = "";

  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(e, CURLOPT_NOPROXY, "*");  // loopback: no environment proxy applies
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for the deadline
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadline.count()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, check_before_sending);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &check);
  if (request.method == "POST") {
    const std::string& body = request.json_body ? *request.json_body : std::string();
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }

  const CURLcode code = curl_easy_perform(e);
  if (check.refused) return HttpFailure{text::daemon_listener_untrusted(), false};
  if (sink.overflowed) {
    return HttpFailure{"reply body larger than " + std::to_string(kMaxReplyBytes / (1024 * 1024)) + " MiB", true};
  }
  if (code != CURLE_OK) {
    return HttpFailure{*error ? std::string(error) : std::string(curl_easy_strerror(code)), check.reached};
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  return HttpReply{static_cast<unsigned>(status), std::move(sink.body)};
}

}  // namespace rdk::daemon
