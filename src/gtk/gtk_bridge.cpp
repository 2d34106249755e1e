#include "gtk/gtk_bridge.h"

#include "core/g_ptr.h"
#include "core/log.h"
#include "shell/embedded_files.h"

namespace rdk {

namespace {

constexpr const char* kHandlerName = "roamdesk";
constexpr const char* kBridgeWorld = "roamdesk-bridge";

struct BridgeHandler {
  Bridge& bridge;
  std::function<bool()> on_app_origin;
};

void add_source(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  const auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  const auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  g_ptr<WebKitUserScript, webkit_user_script_unref> script{
      world ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr)};
  webkit_user_content_manager_add_script(manager, script.get());
}

void add_script(WebKitUserContentManager* manager, std::string_view name, const char* world) {
  add_source(manager, std::string(page_script(name)), world);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* handler = static_cast<BridgeHandler*>(data);
  if (!handler->on_app_origin()) {
    log::warning("bridge", "message from a page off the app's origin refused");
    return TRUE;  // no answer
  }

  // Anything but a string is answered as an unreadable message.
  std::string message;
  if (jsc_value_is_string(value)) message = g_ptr<char, g_free>{jsc_value_to_string(value)}.get();
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  handler->bridge.handle(message, [context, reply](std::string answer) {
    g_ptr<JSCValue> result{jsc_value_new_string(context, answer.c_str())};
    webkit_script_message_reply_return_value(reply, result.get());
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
  return TRUE;
}

}  // namespace

WebKitUserContentManager* create_bridge_content_manager(Bridge& bridge, const std::string& settings_script,
                                                        std::function<bool()> on_app_origin) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, "/bridge_world.js", kBridgeWorld);
  if (!settings_script.empty()) add_source(manager, settings_script, nullptr);
  add_script(manager, "/page_api.js", nullptr);
  add_script(manager, "/link_handler.js", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, kBridgeWorld);
  g_signal_connect_data(manager, "script-message-with-reply-received::roamdesk", G_CALLBACK(on_message),
                        new BridgeHandler{bridge, std::move(on_app_origin)},
                        [](gpointer data, GClosure*) { delete static_cast<BridgeHandler*>(data); },
                        GConnectFlags(0));
  return manager;
}

void emit_to_page(WebKitWebView* view, const std::string& event, const Json& payload) {
  const std::string script = "window.roamdeskEmit(" + Json(event).dump() + "," +
                             payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace rdk
