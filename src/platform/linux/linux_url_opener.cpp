// The Linux backend of the URL opener: the freedesktop.org opener.
#include "platform/url_opener.h"

#include "platform/process.h"

namespace rdk {

const char* url_opener_program() { return "xdg-open"; }

Result<bool> run_url_opener(const std::string& opener, const std::string& url) {
  auto exit = run_process({.program = opener, .args = {url}, .env = std::nullopt, .share_streams = true});
  if (!exit) return exit.failure();
  return exit.value().success();
}

Status open_url(const std::string& url) { return start_process(url_opener_program(), {url}); }

}  // namespace rdk
