#include "gtk/gtk_console_window.h"

#include <chrono>
#include <future>
#include <memory>

#include "console/console_url.h"
#include "core/g_ptr.h"
#include "core/ui_call.h"
#include "gtk/gtk_close_rule.h"
#include "gtk/gtk_dark_preference.h"
#include "gtk/gtk_window_keys.h"
#include "platform/url_opener.h"
#include "shell/bridge.h"
#include "shell/embedded_files.h"
#include "texts.h"

namespace rdk {

namespace {

const char* kMissing = "window `console` not found";

WebKitUserContentManager* console_content() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string source(page_script("/service_worker_block.js"));
  g_ptr<WebKitUserScript, webkit_user_script_unref> script{
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
  webkit_user_content_manager_add_script(manager, script.get());
  return manager;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer page) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<ConsolePageLoad*>(page)->started();
  if (event == WEBKIT_LOAD_FINISHED) static_cast<ConsolePageLoad*>(page)->finished();
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer page) {
  // Another navigation took over, or the answer became a download: the page did
  // not fail. These are also the errors WebKit shows no error page for.
  const bool superseded = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                          g_error_matches(error, WEBKIT_POLICY_ERROR,
                                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (!superseded) static_cast<ConsolePageLoad*>(page)->failed();
  return FALSE;  // WebKit shows its error page
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  if (const char* title = webkit_web_view_get_title(view)) gtk_window_set_title(GTK_WINDOW(window), title);
}

}  // namespace

// Pages of the workbench's origin load here, and blank or generated ones; a link elsewhere the
// user clicked, or a new window, opens in the system's browser; anything else is refused.
gboolean GtkConsoleWindow::keep_on_workbench(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool local_page = uri.starts_with("about:") || uri.starts_with("blob:") || uri.starts_with("data:");
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (local_page || same_origin(static_cast<GtkConsoleWindow*>(self)->workbench_url_, uri))) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  const bool clicked = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (clicked && is_openable_url(uri)) (void)open_url(uri);
  return TRUE;
}

void GtkConsoleWindow::build(const std::string& url) {
  workbench_url_ = url;
  window_ = new_app_window(app_, text::console_window_title().c_str(), 1180, 800, 900, 600);
  add_window_keys(window_, WindowKeys::console);

  g_ptr<WebKitUserContentManager> content{console_content()};
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       content.get(), "is-controlled-by-automation", automation_, nullptr));
  follow_dark_preference(view_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &page_load_);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), &page_load_);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title_changed), window_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(keep_on_workbench), this);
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
  if (!error) return Failure{text::console_window_no_answer()};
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
                      workbench_url_ = url;
                      webkit_web_view_load_uri(view_, url.c_str());
                      return true;
                    }).value_or(false);
  if (!done) return Failure{kMissing};
  return {};
}

std::optional<std::string> GtkConsoleWindow::uri() {
  return call_on_ui<std::optional<std::string>>(ui_, [this]() -> std::optional<std::string> {
           if (!view_) return std::nullopt;
           const char* uri = webkit_web_view_get_uri(view_);
           return std::string(uri ? uri : "");
         }).value_or(std::nullopt);
}

namespace {

using Answer = std::promise<std::optional<std::string>>;

void on_answered(GObject* view, GAsyncResult* result, gpointer promise) {
  std::unique_ptr<std::shared_ptr<Answer>> answer(static_cast<std::shared_ptr<Answer>*>(promise));
  const g_ptr<JSCValue> value{webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)};
  if (!value) return (*answer)->set_value(std::nullopt);
  const g_ptr<char, g_free> text{jsc_value_to_string(value.get())};
  (*answer)->set_value(text ? std::optional<std::string>(text.get()) : std::nullopt);
}

}  // namespace

std::optional<std::string> GtkConsoleWindow::ask(const std::string& expression) {
  auto answer = std::make_shared<Answer>();
  std::future<std::optional<std::string>> answered = answer->get_future();
  ui_.post([this, expression, answer] {
    if (!view_) return answer->set_value(std::nullopt);
    webkit_web_view_evaluate_javascript(view_, expression.c_str(), -1, nullptr, nullptr, nullptr, on_answered,
                                        new std::shared_ptr<Answer>(answer));
  });
  // Bounded: a page that keeps its script busy must not stop the watchdog.
  if (answered.wait_for(std::chrono::seconds(3)) != std::future_status::ready) return std::nullopt;
  return answered.get();
}

namespace {

// One clearing of a host's local storage, from the fetch of what is stored to
// the removal of that host's part; `done` is kept by whoever waits for it.
struct Clearing {
  WebKitWebsiteDataManager* data;
  std::string host;
  std::shared_ptr<std::promise<void>> done;
};

constexpr auto kLocalStorage = WEBKIT_WEBSITE_DATA_LOCAL_STORAGE;

void on_removed(GObject* data, GAsyncResult* result, gpointer request) {
  std::unique_ptr<Clearing> clearing(static_cast<Clearing*>(request));
  (void)webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(data), result, nullptr);
  clearing->done->set_value();
}

void on_fetched(GObject* data, GAsyncResult* result, gpointer request) {
  std::unique_ptr<Clearing> clearing(static_cast<Clearing*>(request));
  GList* stored = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(data), result, nullptr);
  // WebKit names stored data by host: the main panel's own storage sits under another name.
  GList* doomed = nullptr;
  for (GList* item = stored; item; item = item->next) {
    auto* website = static_cast<WebKitWebsiteData*>(item->data);
    if (clearing->host == webkit_website_data_get_name(website)) doomed = g_list_prepend(doomed, website);
  }
  if (doomed) {
    WebKitWebsiteDataManager* manager = clearing->data;
    webkit_website_data_manager_remove(manager, kLocalStorage, doomed, nullptr, on_removed, clearing.release());
  } else {
    clearing->done->set_value();
  }
  g_list_free(doomed);
  g_list_free_full(stored, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace

void GtkConsoleWindow::clear_local_storage(const std::string& host) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> cleared = done->get_future();
  ui_.post([this, host, done] {
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_);
    webkit_website_data_manager_fetch(data, kLocalStorage, nullptr, on_fetched, new Clearing{data, host, done});
  });
  // Bounded: a web process that stops answering must not stop the watchdog.
  (void)cleared.wait_for(std::chrono::seconds(10));
}

}  // namespace rdk
