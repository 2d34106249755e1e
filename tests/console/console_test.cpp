#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/console_tray.h"
#include "console/console_url.h"
#include "console/console_watchdog.h"
#include "console/console_window.h"
#include "console/port_probe.h"
#include "console/website_data.h"
#include "support/fake_shell.h"
#include "support/loopback_listener.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

TEST(ConsoleUrl, TakesThePortFromTheUrlOrItsScheme) {
  struct Case {
    const char* url;
    uint16_t port;
  } cases[] = {{"http://localhost:3100/api/auth/auto?ticket=a", 3100},
               {"https://example.com/", 443},
               {"http://example.com/", 80},
               {"ws://127.0.0.1/", 80},
               {"https://example.com:8443/x", 8443}};
  for (const Case& c : cases) {
    Result<ConsoleUrl> url = parse_console_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url.value().port, c.port) << c.url;
  }
}

TEST(ConsoleUrl, NamesTheTextAndTheReasonWhenItDoesNotParse) {
  for (const char* text : {"not a url", "/relative/path", "http://host:99999/"}) {
    Result<ConsoleUrl> url = parse_console_url(text);
    ASSERT_FALSE(url) << text;
    EXPECT_THAT(url.error(), testing::StartsWith("控制台地址无效（" + std::string(text) + "）：")) << text;
    EXPECT_GT(url.error().size(), std::string("控制台地址无效（）：").size() + std::strlen(text));
  }
}

TEST(PortProbe, AnswersOnlyWhereSomethingListens) {
  test::LoopbackListener listener;
  EXPECT_TRUE(port_answers(listener.port()));
  EXPECT_TRUE(wait_for_port(listener.port(), 3, 1ms));
  const uint16_t closed = test::closed_port();
  EXPECT_FALSE(port_answers(closed));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_for_port(closed, 4, 20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);  // three pauses, none after the last try
}

class StoreWalk : public testing::Test {
 protected:
  test::TempHome home;
  fs::path store = website_data_store_dir();
  fs::path make(const fs::path& relative) {
    fs::create_directories(store / relative);
    test::write_file(store / relative / "data", "x");
    return store / relative;
  }
};

TEST_F(StoreWalk, RemovesTheNamedFoldersOneAndTwoLevelsDown) {
  const fs::path one = make("WebKit/LocalStorage");
  const fs::path two = make("top/origin/LocalStorage");
  const fs::path three = make("a/b/c/LocalStorage");
  const fs::path other = make("WebKit/IndexedDB");
  const fs::path workers = make("WebKit/ServiceWorkers");
  purge_console_local_storage();
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(two));
  EXPECT_TRUE(fs::exists(three));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(workers));
  remove_console_service_workers();
  EXPECT_FALSE(fs::exists(workers));
}

TEST_F(StoreWalk, WebviewFoldersSitWhereTheWalkLooks) {
  EXPECT_EQ(local_storage_dir().parent_path().parent_path(), store);
  EXPECT_EQ(service_workers_dir().parent_path().parent_path(), store);
  EXPECT_EQ(store, home.path() / ".local/share/io.roamdesk.app.v2/WebsiteData/Default");
}

TEST_F(StoreWalk, IgnoresAMissingStore) {
  fs::remove_all(store);
  purge_console_local_storage();
  remove_console_service_workers();
}

TEST(WatchdogScript, CarriesTheStepForThePurgedState) {
  EXPECT_EQ(watchdog_check_script(false),
            "if(document.body&&document.body.textContent.trim().indexOf('Offline')===0){location.reload();}"
            "if(location.pathname.indexOf('/api/auth/auto')===0){document.title='RDK_STUCK_ON_TRANSFER';}");
  EXPECT_EQ(watchdog_check_script(true),
            "if(document.body&&document.body.textContent.trim().indexOf('Offline')===0){location.reload();}"
            "if(location.pathname.indexOf('/api/auth/auto')===0){setTimeout(function(){location.replace('/');},3000);}");
}

class Watchdog : public testing::Test {
 protected:
  void SetUp() override {
    shell.console_window.present = true;
    PAGE_LOADED = true;
  }
  // Runs the watchdog for `checks` checks (each starts with the window lookup).
  std::vector<std::string> run(int checks, uint16_t port) {
    shell.console_window.checks_left = checks;
    run_console_watchdog(shell, "http://localhost:" + std::to_string(port) + "/", port, 1ms);
    std::vector<std::string> calls;
    for (const std::string& c : shell.console_window.recorded()) {
      if (c != "exists") calls.push_back(c.starts_with("evaluate ") ? "check" : c);
    }
    return calls;
  }
  test::TempHome home;
  test::FakeShell shell;
};

TEST_F(Watchdog, ChecksThePageWhileThePortAnswers) {
  test::LoopbackListener workbench;
  EXPECT_THAT(run(2, workbench.port()), ElementsAre("check", "check"));
}

TEST_F(Watchdog, LoadsTheUrlOnceWhenTheWorkbenchComesBack) {
  const uint16_t port = test::closed_port();
  const std::string url = "http://localhost:" + std::to_string(port) + "/";
  std::optional<test::LoopbackListener> workbench;
  shell.console_window.checks_left = 5;
  std::thread watchdog([&] { run_console_watchdog(shell, url, port, 20ms); });
  auto checks_started = [&] {
    auto calls = shell.console_window.recorded();
    return std::count(calls.begin(), calls.end(), "exists");
  };
  while (checks_started() < 2) std::this_thread::sleep_for(1ms);
  workbench.emplace(port);
  watchdog.join();
  std::vector<std::string> calls;
  for (const std::string& c : shell.console_window.recorded()) {
    if (c != "exists") calls.push_back(c.starts_with("evaluate ") ? "check" : c);
  }
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "navigate " + url);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "navigate " + url), 1);
  EXPECT_THAT(std::vector(calls.begin() + 1, calls.end()), testing::Each("check"));
}

TEST_F(Watchdog, LoadsTheUrlAgainWhileThePageNeverFinished) {
  test::LoopbackListener workbench;
  PAGE_LOADED = false;
  const std::string url = "navigate http://localhost:" + std::to_string(workbench.port()) + "/";
  EXPECT_THAT(run(2, workbench.port()), ElementsAre("check", url, "check", url));
}

TEST_F(Watchdog, PurgesOnceWhenTheAutoLoginIsStuckThenSendsThePageHome) {
  test::LoopbackListener workbench;
  const fs::path stored = local_storage_dir();
  fs::create_directories(stored);
  shell.console_window.set_title(kStuckTitle);
  const std::string url = "navigate http://localhost:" + std::to_string(workbench.port()) + "/";
  shell.console_window.checks_left = 3;
  run_console_watchdog(shell, "http://localhost:" + std::to_string(workbench.port()) + "/", workbench.port(), 1ms);
  EXPECT_FALSE(fs::exists(stored));
  std::vector<std::string> scripts;
  std::vector<std::string> navigations;
  for (const std::string& c : shell.console_window.recorded()) {
    if (c.starts_with("evaluate ")) scripts.push_back(c.substr(9));
    if (c.starts_with("navigate ")) navigations.push_back(c);
  }
  EXPECT_THAT(scripts, ElementsAre(watchdog_check_script(false), watchdog_check_script(true),
                                   watchdog_check_script(true)));
  EXPECT_THAT(navigations, ElementsAre(url));  // only the purge's load: the page had loaded
}

TEST_F(Watchdog, ATitleThatOnlyContainsTheMarkIsNotStuck) {
  test::LoopbackListener workbench;
  const fs::path stored = local_storage_dir();
  fs::create_directories(stored);
  shell.console_window.set_title(std::string(kStuckTitle) + " ");
  EXPECT_THAT(run(2, workbench.port()), ElementsAre("check", "check"));
  EXPECT_TRUE(fs::exists(stored));
}

// A show starts a detached watchdog that keeps its shell: shells here are never freed.
test::FakeShell& lasting_shell() { return *new test::FakeShell(); }

TEST(ShowConsoleWindow, CreatesTheWindowAfterRemovingStaleServiceWorkers) {
  test::TempHome home;
  test::LoopbackListener workbench;
  fs::create_directories(service_workers_dir());
  test::FakeShell& shell = lasting_shell();
  shell.console_window.checks_left = 1;  // the watchdog ends at its first check
  PAGE_LOADED = true;
  const std::string url = "http://localhost:" + std::to_string(workbench.port()) + "/api/auth/auto?ticket=t";
  ASSERT_TRUE(show_console_window(shell, url));
  EXPECT_FALSE(fs::exists(service_workers_dir()));
  EXPECT_FALSE(PAGE_LOADED);
  EXPECT_THAT(shell.console_window.recorded(), ElementsAre("exists", "create " + url));
}

TEST(ShowConsoleWindow, RetargetsAnExistingWindow) {
  test::TempHome home;
  test::LoopbackListener workbench;
  test::FakeShell& shell = lasting_shell();
  shell.console_window.present = true;
  shell.console_window.checks_left = 1;
  const std::string url = "http://127.0.0.1:" + std::to_string(workbench.port()) + "/";
  ASSERT_TRUE(show_console_window(shell, url));
  EXPECT_THAT(shell.console_window.recorded(),
              ElementsAre("exists", "unminimize", "show", "focus", "navigate " + url));
}

TEST(ShowConsoleWindow, StopsWhenTheWindowRefusesTheFocusOrCannotBeBuilt) {
  test::TempHome home;
  test::FakeShell& refusing = lasting_shell();
  refusing.console_window.present = true;
  refusing.console_window.focus_error = "no focus";
  Status s = show_console_window(refusing, "http://127.0.0.1:1/");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "no focus");
  EXPECT_THAT(refusing.console_window.recorded(), Not(Contains(testing::StartsWith("navigate"))));

  test::FakeShell& failing = lasting_shell();
  failing.console_window.create_error = "控制台窗口创建无响应";
  s = show_console_window(failing, "http://127.0.0.1:1/");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "控制台窗口创建无响应");
}

TEST(TrayConsoleTarget, BuildsTheUrlFromTheConfiguration) {
  struct Case {
    const char* config;
    uint16_t port;
    const char* url;
  } cases[] = {
      {R"({"ui":{"port":3100,"autoLoginToken":"a b&c"}})", 3100, "http://localhost:3100/api/auth/auto?ticket=a b&c"},
      {R"({"ui":{"port":3100,"autoLoginToken":""}})", 3100, "http://localhost:3100/"},
      {R"({"ui":{"port":3100}})", 3100, "http://localhost:3100/"},
      {R"({})", 3001, "http://localhost:3001/"},
      {R"({"ui":{"port":-1,"autoLoginToken":7}})", 3001, "http://localhost:3001/"},
      {R"({"ui":{"port":"3100"}})", 3001, "http://localhost:3001/"},
      {R"([1])", 3001, "http://localhost:3001/"},
  };
  for (const Case& c : cases) {
    TrayConsoleTarget target = tray_console_target(Json::parse(c.config));
    EXPECT_EQ(target.port, c.port) << c.config;
    EXPECT_EQ(target.url, c.url) << c.config;
  }
}

TEST(OpenConsoleFromTray, OpensTheWorkbenchThatAlreadyListensWhenTheStartFails) {
  test::TempHome home;
  test::LoopbackListener workbench;
  test::write_file(home.path() / ".roamdesk/v2/config.json",
                   R"({"ui":{"port":)" + std::to_string(workbench.port()) + R"(,"autoLoginToken":"tok"}})");
  test::FakeShell& shell = lasting_shell();
  shell.console_window.checks_left = 1;
  BlockingPool pool;
  open_console_from_tray(shell, pool, [] { return Result<Json>(Failure{"已在运行"}); });
  EXPECT_THAT(shell.console_window.recorded(),
              Contains("create http://localhost:" + std::to_string(workbench.port()) + "/api/auth/auto?ticket=tok"));
  EXPECT_THAT(shell.recorded(), ElementsAre());
}

TEST(OpenConsoleFromTray, BringsThePanelForwardWithTheStartErrorWhenNothingListens) {
  test::TempHome home;
  test::write_file(home.path() / ".roamdesk/v2/config.json",
                   R"({"ui":{"port":)" + std::to_string(test::closed_port()) + "}}");
  test::FakeShell& shell = lasting_shell();
  BlockingPool pool;
  open_console_from_tray(shell, pool, [] { return Result<Json>(Failure{"启动失败：组件下载失败"}); }, {3, 1ms});
  EXPECT_THAT(shell.recorded(), ElementsAre("show_main_window", R"(emit tray-console-error "启动失败：组件下载失败")"));
  EXPECT_THAT(shell.console_window.recorded(), ElementsAre());
}

}  // namespace
}  // namespace rdk
