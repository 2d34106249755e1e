// A recording stand-in for the window shell: the console window and the main
// window exist only as the calls made to them. Thread-safe, since watchdogs and
// console shows call it from their own threads.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_shell.h"

namespace rdk::test {

class FakeConsole : public ConsoleWindow {
 public:
  bool exists() override {
    std::lock_guard lock(mutex_);
    calls.push_back("exists");
    if (checks_left && (*checks_left)-- == 0) present = false;
    return present;
  }
  Status create(const std::string& url) override {
    Status built = record("create " + url, create_error);
    std::lock_guard lock(mutex_);
    if (built) {
      present = true;
      page_uri = url;
    }
    return built;
  }
  void unminimize() override { (void)record("unminimize"); }
  void show() override { (void)record("show"); }
  Status focus() override { return record("focus", focus_error); }
  Status navigate(const std::string& url) override {
    set_uri(url);
    return record("navigate " + url);
  }
  std::optional<std::string> uri() override {
    std::lock_guard lock(mutex_);
    return page_uri;
  }
  std::optional<std::string> ask(const std::string& expression) override {
    (void)record("ask " + expression);
    std::lock_guard lock(mutex_);
    return answer;
  }
  void clear_local_storage(const std::string& host) override { (void)record("clear_local_storage " + host); }
  ConsolePageLoad& page_load() override { return page; }

  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return calls;
  }
  // The page's address: where the last navigation went, unless set here.
  void set_uri(std::string uri) {
    std::lock_guard lock(mutex_);
    page_uri = std::move(uri);
  }
  // What the page answers when asked.
  void set_answer(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    answer = std::move(text);
  }

  // Set before use.
  bool present = false;
  std::optional<int> checks_left;  // exists() turns false after this many calls
  std::string create_error;
  std::string focus_error;
  ConsolePageLoad page;  // driven by the test as the webview would

 private:
  Status record(std::string call, const std::string& error = "") {
    std::lock_guard lock(mutex_);
    calls.push_back(std::move(call));
    if (!error.empty()) return Failure{error};
    return {};
  }

  std::mutex mutex_;
  std::vector<std::string> calls;
  std::optional<std::string> page_uri;
  std::optional<std::string> answer = "false";
};

class FakeShell : public AppShell {
 public:
  void show_main_window() override { record("show_main_window"); }
  bool main_window_exists() override { return true; }
  bool main_window_visible() override { return false; }
  std::optional<std::chrono::steady_clock::time_point> main_window_shown_since() override { return std::nullopt; }
  void notify(const DesktopNotice& notice) override { record("notify " + notice.id); }
  Status emit(const std::string& event, const Json& payload) override {
    record("emit " + event + " " + payload.dump());
    return {};
  }
  ConsoleWindow& console() override { return console_window; }
  Status set_tray_visible(bool visible) override {
    record(std::string("set_tray_visible ") + (visible ? "true" : "false"));
    return {};
  }
  void quit() override { record("quit"); }

  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return calls;
  }

  FakeConsole console_window;

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls;
};

}  // namespace rdk::test
