// A daemon reply body: read as the client reads it, then sent on as the page
// gets it (the value) or as the failure text.
#include <cstdint>
#include <string_view>

#include "daemon/daemon_client.h"
#include "shell/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned status = data[0] % 2 ? 200 : 500;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  rdk::daemon::AttemptOutcome outcome = rdk::daemon::read_reply(status, body);
  if (auto* value = std::get_if<rdk::Json>(&outcome)) (void)rdk::bridge_reply_text(*value);
  else (void)rdk::bridge_reply_text(rdk::Failure{rdk::daemon::format_err(std::get<rdk::daemon::AttemptError>(outcome))});
  return 0;
}
