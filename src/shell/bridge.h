// The native end of the page bridge: one message from the main page, one reply.
//
// A message is a JSON object {"kind": k, ...} with kind
//   "invoke"   {"command", "args"}  → the command's reply
//   "listen"   {"event"}            → the listener number
//   "unlisten" {"event", "listener"} → null
//   "version"                       → the application version
//   "openUrl"  {"url"}              → null; only http, https, mailto and tel,
//                                     through the command `open_url`
//   "log"      {"level", "message"} → null; the panel's warning ("error" for
//                                     an error) goes to the app's log
// The reply is {"ok": true, "value": v} or {"ok": false, "error": text}; every
// message gets one, also one that cannot be read. Matching replies to calls is
// the page scripts' business (the message handler answers each post by itself).
// Used on the UI thread; `reply` is called once, on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_surface.h"
#include "shell/event_listeners.h"

namespace rdk {

using UrlOpener = std::function<Status(const std::string& url)>;

struct OpenUrlArgs {
  std::string url;
  static constexpr auto fields() { return std::tuple{ArgField{"url", &OpenUrlArgs::url}}; }
};

// The command the bridge plugs: `open_url`, the page API's openUrl.
std::vector<CommandSpec> bridge_commands();

class Bridge {
 public:
  // Plugs the body of `open_url` into `surface`: `open_url` with the URLs it accepts.
  Bridge(CommandSurface& surface, UrlOpener open_url);

  void handle(std::string_view message, std::function<void(std::string)> reply);

  EventListeners& listeners() { return listeners_; }

 private:
  void handle_kind(const Json& message, ReplyFn reply);

  CommandSurface& surface_;
  EventListeners listeners_;
};

// The message as a JSON object within the outside-JSON limits, or the text the
// page is answered with: "unreadable bridge message: {reader's text}".
Result<Json> read_bridge_message(std::string_view text);

// The reply as the page reads it; text that is not UTF-8 is replaced, never refused.
std::string bridge_reply_text(const Result<Json>& outcome);

// Whether the open-URL command accepts `url`: an absolute URL with the scheme
// http, https, mailto or tel.
bool is_openable_url(const std::string& url);

}  // namespace rdk
