#include "gtk/gtk_main_window.h"

#include <string>

#include "build_settings.h"
#include "gtk/gtk_close_rule.h"
#include "gtk/gtk_dark_preference.h"
#include "shell/app_origin.h"

namespace rdk {

namespace {

gboolean keep_on_app_origin(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (is_app_origin(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) (*static_cast<std::function<void()>*>(data))();
}

}  // namespace

MainWindow create_main_window(GtkApplication* app, WebKitWebContext* context, WebKitUserContentManager* content,
                              bool automation, std::function<void()> on_new_page) {
  GtkWindow* window = new_app_window(app, build::kProductName, 480, 760, 420, 620);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", automation, nullptr));
  // The panel is a few rows of text that change every few seconds: painting the changed
  // rows on the CPU costs less than keeping a GL compositor (software GL without a GPU).
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  follow_dark_preference(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(keep_on_app_origin), nullptr);
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed),
                        new std::function<void()>(std::move(on_new_page)),
                        [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                        GConnectFlags(0));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  webkit_web_view_load_uri(view, std::string(kPanelUrl).c_str());
  return {window, view};
}

}  // namespace rdk
