// The native end of the page bridge: one message from the main page, one reply.
//
// A message is a JSON object {"id": n, "kind": k, ...} with kind
//   "invoke"   {"command", "args"}  → the command's reply
//   "listen"   {"event"}            → the listener number
//   "unlisten" {"event", "listener"} → null
//   "version"                       → the application version
//   "openUrl"  {"url"}              → null; only http, https, mailto and tel
// The reply is {"id": n, "ok": true, "value": v} or {"id": n, "ok": false, "error": text}.
// Used on the UI thread; `reply` is called once, on the UI thread.
#pragma once

#include <functional>
#include <string>

#include "core/command_surface.h"
#include "shell/event_listeners.h"

namespace rdk {

using UrlOpener = std::function<Status(const std::string& url)>;

class Bridge {
 public:
  Bridge(CommandSurface& surface, UrlOpener open_url) : surface_(surface), open_url_(std::move(open_url)) {}

  void handle(const std::string& message, std::function<void(std::string)> reply);

  EventListeners& listeners() { return listeners_; }

 private:
  void handle_kind(const Json& message, ReplyFn reply);
  Result<Json> open_url(const std::string& url) const;

  CommandSurface& surface_;
  UrlOpener open_url_;
  EventListeners listeners_;
};

// Whether the open-URL command accepts `url`: an absolute URL with the scheme
// http, https, mailto or tel.
bool is_openable_url(const std::string& url);

}  // namespace rdk
