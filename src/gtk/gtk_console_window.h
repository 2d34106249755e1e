// The console window "console" on WebKitGTK: built on demand, its webview in
// the app's web context without any bridge, the service-worker blocking script
// in every page, page loads reported to its page load, the window title kept equal
// to the page title, and its own hide and quit keys. It stays on the workbench's origin (the
// one of the URL it was last told to load): links elsewhere open in the system's browser.
#pragma once

#include <webkit2/webkit2.h>

#include "core/ui_executor.h"
#include "platform/app_shell.h"

namespace rdk {

class GtkConsoleWindow final : public ConsoleWindow {
 public:
  GtkConsoleWindow(UiExecutor& ui, GtkApplication* app, WebKitWebContext* context, bool automation)
      : ui_(ui), app_(app), context_(context), automation_(automation) {}

  bool exists() override;
  Status create(const std::string& url) override;
  void unminimize() override;
  void show() override;
  Status focus() override;
  Status navigate(const std::string& url) override;
  std::optional<std::string> uri() override;
  std::optional<std::string> ask(const std::string& expression) override;
  void clear_local_storage(const std::string& host) override;
  ConsolePageLoad& page_load() override { return page_load_; }

 private:
  void build(const std::string& url);  // on the UI thread
  static gboolean keep_on_workbench(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self);

  UiExecutor& ui_;
  GtkApplication* app_;
  WebKitWebContext* context_;
  bool automation_;
  // Touched on the UI thread only.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string workbench_url_;
  ConsolePageLoad page_load_;
};

}  // namespace rdk
