#include "shell/bridge.h"

#include <glib.h>

#include <array>

#include "build_settings.h"
#include "core/g_ptr.h"
#include "core/json_member.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "texts.h"

namespace rdk {

Result<Json> read_bridge_message(std::string_view text) {
  auto message = read_json(text);
  if (!message) return Failure{"unreadable bridge message: " + message.error()};
  if (!message.value().is_object()) return Failure{"unreadable bridge message: not a JSON object"};
  return message;
}

std::string bridge_reply_text(const Result<Json>& outcome) {
  Json reply = {{"ok", outcome.ok()}};
  if (outcome) reply["value"] = outcome.value();
  else reply["error"] = outcome.error();
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool is_openable_url(const std::string& url) {
  const g_ptr<char, g_free> scheme{g_uri_parse_scheme(url.c_str())};
  if (!scheme) return false;
  const std::string lowered(scheme.get());
  static constexpr std::array<std::string_view, 4> allowed = {"http", "https", "mailto", "tel"};
  for (std::string_view s : allowed) {
    if (g_ascii_strcasecmp(lowered.c_str(), std::string(s).c_str()) == 0) return true;
  }
  return false;
}

namespace {

constexpr Command<OpenUrlArgs> kOpenUrl{"open_url"};

}  // namespace

std::vector<CommandSpec> bridge_commands() { return {spec_of(kOpenUrl)}; }

Bridge::Bridge(CommandSurface& surface, UrlOpener open_url) : surface_(surface) {
  surface_.plug(kOpenUrl, [open_url = std::move(open_url)](const OpenUrlArgs& args) -> Result<Json> {
    if (!is_openable_url(args.url)) return Failure{text::link_not_allowed(args.url)};
    if (Status opened = open_url(args.url); !opened) return opened.failure();
    return nullptr;
  });
}

void Bridge::handle(std::string_view text, std::function<void(std::string)> reply) {
  ReplyFn answer = [reply = std::move(reply)](Result<Json> outcome) { reply(bridge_reply_text(outcome)); };
  auto message = read_bridge_message(text);
  if (!message) {
    log::warning("bridge", "message refused: " + message.error());
    return answer(message.failure());
  }
  handle_kind(message.value(), std::move(answer));
}

void Bridge::handle_kind(const Json& message, ReplyFn reply) {
  const std::string kind = text_member(message, "kind").value_or("");
  if (kind == "invoke") {
    surface_.dispatch(text_member(message, "command").value_or(""), message.value("args", Json::object()),
                      std::move(reply));
  } else if (kind == "listen") {
    reply(Json(listeners_.listen(text_member(message, "event").value_or(""))));
  } else if (kind == "unlisten") {
    const Json& listener = message.value("listener", Json());
    if (listener.is_number_unsigned()) {
      listeners_.unlisten(text_member(message, "event").value_or(""), listener.get<uint32_t>());
    }
    reply(nullptr);
  } else if (kind == "log") {
    const bool error = text_member(message, "level").value_or("") == "error";
    log::write(error ? log::Level::Error : log::Level::Warning, "panel", text_member(message, "message").value_or(""));
    reply(nullptr);
  } else if (kind == "version") {
    reply(Json(build::kVersion));
  } else if (kind == "openUrl") {
    surface_.dispatch(std::string(kOpenUrl.name), Json{{"url", text_member(message, "url").value_or("")}},
                      std::move(reply));
  } else {
    log::warning("bridge", "message of unknown kind refused: " + kind);
    reply(Failure{"unknown bridge request " + kind});
  }
}

}  // namespace rdk
