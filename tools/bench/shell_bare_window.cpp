// The baseline for shell_bench: a bare WebKitGTK window that loads the same built
// panel (the app's embedded files, served on a plain custom scheme without the
// bridge, the policy header or the tray). "--automation" lets WebKitWebDriver in.
// The message handler "echo" answers each message with its own text: the floor
// for a bridge round trip (page -> UI thread -> page, no command behind it).
#include <webkit2/webkit2.h>

#include <string>

#include "shell/panel_assets.h"

namespace {

WebKitWebView* view = nullptr;

void serve(WebKitURISchemeRequest* request, gpointer) {
  rdk::AssetResponse asset = rdk::panel_asset(webkit_uri_scheme_request_get_path(request));
  GInputStream* stream = g_memory_input_stream_new_from_data(asset.body.data(), asset.body.size(), nullptr);
  webkit_uri_scheme_request_finish(request, stream, asset.body.size(), std::string(asset.mime_type).c_str());
  g_object_unref(stream);
}

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool automation = argc > 1 && std::string(argv[1]) == "--automation";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                              "bare");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* s, gpointer) {
                       g_signal_connect(s, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer) { return view; }), nullptr);
                     }),
                     nullptr);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 760);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo), nullptr);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                      "is-controlled-by-automation", automation, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "bare://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
