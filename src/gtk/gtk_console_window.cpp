#include "gtk/gtk_console_window.h"

#include "console/console_window.h"
#include "core/ui_call.h"
#include "gtk/gtk_close_rule.h"
#include "shell/embedded_files.h"

namespace rdk {

namespace {

const char* kMissing = "window `console` not found";

WebKitUserContentManager* console_content() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string source(page_script("/service_worker_block.js"));
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return manager;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) PAGE_LOADED = true;
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  if (const char* title = webkit_web_view_get_title(view)) gtk_window_set_title(GTK_WINDOW(window), title);
}

}  // namespace

void GtkConsoleWindow::build(const std::string& url) {
  window_ = new_app_window(app_, "Roamdesk 工作台", 1180, 800, 900, 600);

  WebKitUserContentManager* content = console_content();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       content, "is-controlled-by-automation", automation_, nullptr));
  g_object_unref(content);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title_changed), window_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

bool GtkConsoleWindow::exists() {
  return call_on_ui<bool>(ui_, [this] { return window_ != nullptr; }).value_or(false);
}

Status GtkConsoleWindow::create(const std::string& url) {
  std::optional<std::string> error = call_on_ui<std::string>(ui_, [this, url]() -> std::string {
    // Two shows at once may both find no window: the second build is refused.
    if (window_) return "a window labelled `console` already exists";
    build(url);
    return "";
  });
  if (!error) return Failure{"控制台窗口创建无响应"};
  if (!error->empty()) return Failure{*error};
  return {};
}

void GtkConsoleWindow::unminimize() {
  ui_.post([this] {
    if (window_) gtk_window_deiconify(window_);
  });
}

void GtkConsoleWindow::show() {
  ui_.post([this] {
    if (window_) gtk_widget_show(GTK_WIDGET(window_));
  });
}

Status GtkConsoleWindow::focus() {
  const bool done = call_on_ui<bool>(ui_, [this] {
                      if (!window_) return false;
                      gtk_window_present(window_);
                      return true;
                    }).value_or(false);
  if (!done) return Failure{kMissing};
  return {};
}

Status GtkConsoleWindow::navigate(const std::string& url) {
  const bool done = call_on_ui<bool>(ui_, [this, url] {
                      if (!view_) return false;
                      webkit_web_view_load_uri(view_, url.c_str());
                      return true;
                    }).value_or(false);
  if (!done) return Failure{kMissing};
  return {};
}

void GtkConsoleWindow::evaluate(const std::string& script) {
  ui_.post([this, script] {
    if (view_) {
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  });
}

std::optional<std::string> GtkConsoleWindow::title() {
  return call_on_ui<std::optional<std::string>>(ui_, [this]() -> std::optional<std::string> {
           if (!window_) return std::nullopt;
           const char* title = gtk_window_get_title(window_);
           return std::string(title ? title : "");
         }).value_or(std::nullopt);
}

}  // namespace rdk
