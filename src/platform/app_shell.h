// The platform seam for the running window shell: the windows, the console
// window and the application-wide events, as the shell's routines use them.
// Every call may come from any thread; the work is done on the UI thread, and
// calls that return something wait for it (never call those on the UI thread).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "platform/page_load.h"

namespace rdk {

// The window labelled "console". Every request may fail; callers decide what a
// failure means for them.
class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;
  virtual bool exists() = 0;
  // Builds the window showing `url`. Fails with the build error's text, or with
  // "控制台窗口创建无响应" when the UI thread dropped the request.
  virtual Status create(const std::string& url) = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual Status focus() = 0;
  virtual Status navigate(const std::string& url) = 0;
  // The address of the page the webview shows or is loading, as the webview
  // has it (the page cannot change it without navigating); nothing when the
  // window is gone.
  virtual std::optional<std::string> uri() = 0;
  // The value of the script `expression` in the page, as text; nothing when the
  // window is gone, the script failed or the page did not answer within a few
  // seconds. The page may answer anything: ask it only what it may decide itself.
  virtual std::optional<std::string> ask(const std::string& expression) = 0;
  // Clears the local storage that the web engine keeps for pages of `host` and
  // returns once that is done (or has failed); other sites' storage stays.
  virtual void clear_local_storage(const std::string& host) = 0;
  // The load of the window's page. Callers mark their own navigations started
  // before they ask for them; the window reports the rest.
  virtual ConsolePageLoad& page_load() = 0;
};

// A desktop notification. Choosing it brings the main window forward; a later
// notice with the same id replaces an earlier one still shown.
struct DesktopNotice {
  std::string id;
  std::string title;
  std::string body;
};

class AppShell {
 public:
  virtual ~AppShell() = default;
  // Shows, un-minimises and focuses the window "main"; nothing when there is none.
  // Never waits.
  virtual void show_main_window() = 0;
  virtual bool main_window_exists() = 0;
  // Whether the window "main" is shown and not minimised. Never waits.
  virtual bool main_window_visible() = 0;
  // Since when the window "main" is shown and not minimised; nothing while it
  // is not. Never waits.
  virtual std::optional<std::chrono::steady_clock::time_point> main_window_shown_since() = 0;
  // Sends the notification; its failures are ignored. Never waits.
  virtual void notify(const DesktopNotice& notice) = 0;
  // Delivers an application-wide event to the pages that listen to it.
  virtual Status emit(const std::string& event, const Json& payload) = 0;
  virtual ConsoleWindow& console() = 0;
  // Shows or hides the tray icon and waits for the outcome: never call on the UI thread.
  virtual Status set_tray_visible(bool visible) = 0;
  // Ends the process with status 0.
  virtual void quit() = 0;
};

}  // namespace rdk
