#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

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

TEST(ConsoleUrl, KeepsTheTextExactlyAsGiven) {
  // The panel escapes "+ / = &" in an auto-login ticket; rebuilding the URL would undo that.
  for (const char* text : {"http://localhost:3001/api/auth/auto?ticket=a%2Bb%2Fc%3Dd%26e", "http://localhost:3001/?q=100%",
                           "http://LOCALHOST:3001/a/../b?x=%7e#frag"}) {
    Result<ConsoleUrl> url = parse_console_url(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url.value().text, text);
    EXPECT_EQ(url.value().port, 3001);
  }
  EXPECT_EQ(parse_console_url("http://localhost:3001/").value().host, "localhost");
  EXPECT_EQ(parse_console_url("http://127.0.0.1:3001/").value().host, "127.0.0.1");
}

TEST(ConsoleUrl, NamesTheTextAndTheReasonWhenItDoesNotParse) {
  for (const char* text : {"not a url", "/relative/path", "http://host:99999/"}) {
    Result<ConsoleUrl> url = parse_console_url(text);
    ASSERT_FALSE(url) << text;
    EXPECT_THAT(url.error(), testing::StartsWith("控制台地址无效（" + std::string(text) + "）：")) << text;
    EXPECT_GT(url.error().size(), std::string("控制台地址无效（）：").size() + std::strlen(text));
  }
}

TEST(ConsoleUrl, TellsWhetherTwoUrlsShareAnOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {{"http://localhost:3001/", "http://localhost:3001/api/x?y=1#z", true},
                        {"http://LOCALHOST:3001/", "HTTP://localhost:3001/", true},
                        {"http://localhost/", "http://localhost:80/a", true},
                        {"http://localhost:3001/", "http://localhost:3002/", false},
                        {"http://localhost:3001/", "http://127.0.0.1:3001/", false},
                        {"http://localhost:3001/", "https://localhost:3001/", false},
                        {"http://localhost:3001/", "roamdesk://app/index.html", false},
                        {"http://localhost:3001/", "about:blank", false},
                        {"http://localhost:3001/", "not a url", false}};
  for (const Case& c : cases) EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(PortProbe, AnswersOnlyWhereSomethingListens) {
  test::LoopbackListener listener;
  EXPECT_TRUE(port_answers(listener.port()));
  EXPECT_TRUE(wait_for_port(listener.port(), {3, 1ms}));
  const uint16_t closed = test::closed_port();
  EXPECT_FALSE(port_answers(closed));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_for_port(closed, {4, 20ms}));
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

TEST_F(StoreWalk, RemovesServiceWorkersOneAndTwoLevelsDown) {
  const fs::path one = make("WebKit/ServiceWorkers");
  const fs::path two = make("top/origin/ServiceWorkers");
  const fs::path three = make("a/b/c/ServiceWorkers");
  const fs::path other = make("WebKit/LocalStorage");
  remove_console_service_workers();
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(two));
  EXPECT_TRUE(fs::exists(three));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(StoreWalk, WebviewFoldersSitWhereTheWalkLooks) {
  EXPECT_EQ(local_storage_dir().parent_path().parent_path(), store);
  EXPECT_EQ(service_workers_dir().parent_path().parent_path(), store);
  EXPECT_EQ(store, home.path() / ".local/share/io.roamdesk.app.v2/WebsiteData/Default");
}

TEST_F(StoreWalk, IgnoresAMissingStore) {
  fs::remove_all(store);
  remove_console_service_workers();
}

class Watchdog : public testing::Test {
 protected:
  void SetUp() override {
    shell.console_window.present = true;
    shell.console_window.page.started();
    shell.console_window.page.finished();
  }
  // What a show hands the watchdog: the URL on the address it checked.
  static std::string url_of(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
  // The calls after the window lookups, a question to the page shown as "check".
  std::vector<std::string> calls() {
    std::vector<std::string> found;
    for (const std::string& c : shell.console_window.recorded()) {
      if (c != "exists") found.push_back(c.starts_with("ask ") ? "check" : c);
    }
    return found;
  }
  int checks_started() {
    auto all = shell.console_window.recorded();
    return static_cast<int>(std::count(all.begin(), all.end(), "exists"));
  }
  // Runs the watchdog for `checks` checks (each starts with the window lookup),
  // the page shown at `url` unless the test put it elsewhere.
  std::vector<std::string> run(int checks, const std::string& url, uint16_t port, WatchdogTiming timing = {1ms, 1h}) {
    shell.console_window.checks_left = checks;
    if (!shell.console_window.uri()) shell.console_window.set_uri(url);
    ConsoleWatchdog(shell.console_window, pool, timing).run(url, port);
    return calls();
  }
  std::vector<std::string> run(int checks, uint16_t port) { return run(checks, url_of(port), port); }
  test::TempHome home;
  BlockingPool pool;
  test::FakeShell shell;
};

TEST_F(Watchdog, ChecksThePageWhileTheWorkbenchListens) {
  test::LoopbackListener workbench;
  EXPECT_THAT(run(2, workbench.port()), ElementsAre("check", "check"));
}

TEST_F(Watchdog, LoadsTheUrlOnceWhenTheWorkbenchComesBack) {
  const uint16_t port = test::closed_port();
  std::optional<test::LoopbackListener> workbench;
  shell.console_window.checks_left = 5;
  ConsoleWatchdog dog(shell.console_window, pool, {20ms, 1h});
  std::thread watchdog([&] { dog.run(url_of(port), port); });
  while (checks_started() < 2) std::this_thread::sleep_for(1ms);
  workbench.emplace(port);
  watchdog.join();
  std::vector<std::string> seen = calls();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], "navigate " + url_of(port));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "navigate " + url_of(port)), 1);
  EXPECT_THAT(std::vector(seen.begin() + 1, seen.end()), testing::Each("check"));
}

// The workbench went away and another user took its port: the page, which
// would send that user's program its cookies, leaves for a blank one, and
// nothing is loaded there.
TEST_F(Watchdog, LeavesThePageForABlankOneWhenAnotherUserTakesItsAddress) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const uint16_t port = test::closed_port();
  std::optional<test::LoopbackListener> workbench(port);
  std::optional<test::OtherUsersListener> other;
  shell.console_window.checks_left = 8;
  shell.console_window.set_uri(url_of(port) + "page");
  ConsoleWatchdog dog(shell.console_window, pool, {20ms, 1h});
  std::thread watchdog([&] { dog.run(url_of(port), port); });
  while (checks_started() < 2) std::this_thread::sleep_for(1ms);
  workbench.reset();
  other.emplace(test::kNobody, "127.0.0.1", port);
  watchdog.join();
  ASSERT_TRUE(other->listening());
  const std::vector<std::string> seen = calls();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "navigate about:blank"), 1);
  EXPECT_THAT(seen, Not(Contains(testing::StartsWith("navigate http"))));
  EXPECT_THAT(seen, Not(Contains("clear_local_storage 127.0.0.1")));
}

// The page says it is offline: it is loaded again at its own address, by the
// watchdog, once the owner of that address is checked.
TEST_F(Watchdog, LoadsAnOfflinePageAgainAtItsAddress) {
  test::LoopbackListener workbench;
  shell.console_window.set_uri(url_of(workbench.port()) + "offline?x=1");
  shell.console_window.set_answer("true");
  EXPECT_THAT(run(1, workbench.port()), ElementsAre("check", "navigate " + url_of(workbench.port()) + "offline?x=1"));
}

TEST_F(Watchdog, LoadsAFailedOrStuckPageAgainButLeavesOneStillLoading) {
  using Clock = ConsolePageLoad::Clock;
  struct Case {
    const char* page;
    std::function<void(ConsolePageLoad&)> load;
    bool reloaded;
  } cases[] = {
      {"still loading", [](ConsolePageLoad& page) { page.started(); }, false},
      {"failed, showing the error page",
       [](ConsolePageLoad& page) {
         page.started();
         page.failed();
         page.finished();
         page.started();  // the error page
         page.finished();
       },
       true},
      {"failed, then loaded anew",
       [](ConsolePageLoad& page) {
         page.started();
         page.failed();
         page.started();
         page.finished();
         page.started();
         page.finished();
       },
       false},
      {"unfinished for longer than the limit", [](ConsolePageLoad& page) { page.started(Clock::now() - 2min); },
       true},
  };
  test::LoopbackListener workbench;
  const std::string url = "navigate " + url_of(workbench.port());
  for (const Case& c : cases) {
    test::FakeShell fresh;
    fresh.console_window.present = true;
    fresh.console_window.checks_left = 2;
    c.load(fresh.console_window.page);
    ConsoleWatchdog(fresh.console_window, pool, {1ms, 1min}).run(url_of(workbench.port()), workbench.port());
    std::vector<std::string> navigations;
    for (const std::string& call : fresh.console_window.recorded()) {
      if (call.starts_with("navigate ")) navigations.push_back(call);
    }
    // A reload starts a new load, which the next check leaves alone.
    EXPECT_EQ(navigations, c.reloaded ? std::vector{url} : std::vector<std::string>{}) << c.page;
  }
}

// The show hands the watchdog the URL as given ("localhost"); the page was
// loaded where the workbench listens, and that address's storage is cleared.
TEST_F(Watchdog, ClearsTheStorageOfTheLoadedAddressOnceWhenTheAutoLoginIsStuckThenSendsThePageHome) {
  for (const char* address : {"127.0.0.1", "::1"}) {
    test::Listening workbench(address, 0, true);
    if (workbench.port == 0) continue;  // no IPv6 loopback here
    const std::string port = std::to_string(workbench.port);
    const std::string host = std::strchr(address, ':') ? "[" + std::string(address) + "]" : address;
    const std::string auto_login = "/api/auth/auto?ticket=t";
    test::FakeShell fresh;
    fresh.console_window.present = true;
    fresh.console_window.checks_left = 4;
    fresh.console_window.page.started();
    fresh.console_window.page.finished();
    fresh.console_window.set_uri("http://" + host + ":" + port + auto_login);
    ConsoleWatchdog(fresh.console_window, pool, {1ms, 1h}).run("http://localhost:" + port + auto_login, workbench.port);
    std::vector<std::string> seen;
    for (const std::string& c : fresh.console_window.recorded()) {
      if (c != "exists") seen.push_back(c.starts_with("ask ") ? "check" : c);
    }
    // One check finds the page there, the next clears and loads the URL once
    // more; the page still there then goes home.
    EXPECT_THAT(seen, ElementsAre("check", "clear_local_storage " + std::string(address),
                                  "navigate http://" + host + ":" + port + auto_login,
                                  "navigate http://" + host + ":" + port + "/", "check"))
        << address;
  }
}

// Only the page's own path counts; a title or a query the page sets does not.
TEST_F(Watchdog, APageOnlyMentioningTheAutoLoginPathIsNotStuck) {
  test::LoopbackListener workbench;
  for (const char* page : {"?next=/api/auth/auto", "#/api/auth/auto", "x/api/auth/auto"}) {
    test::FakeShell fresh;
    fresh.console_window.present = true;
    fresh.console_window.checks_left = 3;
    fresh.console_window.page.started();
    fresh.console_window.page.finished();
    fresh.console_window.set_uri(url_of(workbench.port()) + page);
    ConsoleWatchdog(fresh.console_window, pool, {1ms, 1h}).run(url_of(workbench.port()), workbench.port());
    EXPECT_THAT(fresh.console_window.recorded(), testing::Each(testing::AnyOf("exists", testing::StartsWith("ask "))))
        << page;
  }
}

TEST_F(Watchdog, ALaterShowRetargetsTheOneWatchdogOfTheWindow) {
  // The workbench restarts after the window moved from /old to /new: only /new is loaded again.
  const uint16_t port = test::closed_port();
  std::optional<test::LoopbackListener> workbench(port);
  const std::string old_url = url_of(port) + "old?ticket=1";
  const std::string new_url = url_of(port) + "new?ticket=2";
  shell.console_window.checks_left = 12;
  ConsoleWatchdog dog(shell.console_window, pool, {20ms, 1h});
  std::thread watchdog([&] { dog.run(old_url, port); });
  while (checks_started() < 2) std::this_thread::sleep_for(1ms);
  dog.watch(new_url, port);
  workbench.reset();
  const int at_restart = checks_started() + 3;
  while (checks_started() < at_restart) std::this_thread::sleep_for(1ms);
  workbench.emplace(port);
  watchdog.join();
  std::vector<std::string> seen = calls();
  EXPECT_THAT(seen, Contains("navigate " + new_url));
  EXPECT_THAT(seen, Not(Contains("navigate " + old_url)));
}

// The shows of one console window, whose watchdog runs on the pool here.
class ShowConsoleWindow : public testing::Test {
 protected:
  test::TempHome home;
  BlockingPool pool;
  test::FakeShell shell;
  ConsoleShows shows{shell.console_window, pool};
};

TEST_F(ShowConsoleWindow, CreatesTheWindowAfterRemovingStaleServiceWorkers) {
  test::LoopbackListener workbench;
  fs::create_directories(service_workers_dir());
  shell.console_window.checks_left = 1;  // the watchdog ends at its first check
  shell.console_window.page.started();
  shell.console_window.page.finished();
  const std::string port = std::to_string(workbench.port());
  ASSERT_TRUE(shows.show_console_window("http://localhost:" + port + "/api/auth/auto?ticket=t"));
  EXPECT_FALSE(fs::exists(service_workers_dir()));
  EXPECT_FALSE(shell.console_window.page.loaded()) << "a new load began";
  // On the address where the workbench listens, not the name (whose first address is ::1).
  EXPECT_THAT(shell.console_window.recorded(),
              ElementsAre("exists", "create about:blank", "navigate http://127.0.0.1:" + port + "/api/auth/auto?ticket=t"));
}

// The window is on screen before the wait for a workbench slow to listen, on an
// empty page until this user's workbench is found there.
TEST_F(ShowConsoleWindow, BuildsTheWindowBeforeWaitingForTheWorkbench) {
  const uint16_t port = test::closed_port();
  ConsoleShows slow(shell.console_window, pool, {1h, 1h}, {6000, 5ms});
  const std::string url = "http://localhost:" + std::to_string(port) + "/api/auth/auto?ticket=t";
  std::atomic<bool> shown = false;
  std::thread show([&] {
    EXPECT_TRUE(slow.show_console_window(url));
    shown = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!testing::Value(shell.console_window.recorded(), Contains("create about:blank")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(shown) << "the window came only after the wait";
  EXPECT_THAT(shell.console_window.recorded(), ElementsAre("exists", "create about:blank"));
  test::LoopbackListener workbench(port);
  show.join();
  EXPECT_THAT(shell.console_window.recorded(),
              ElementsAre("exists", "create about:blank",
                          "navigate http://127.0.0.1:" + std::to_string(port) + "/api/auth/auto?ticket=t"));
}

TEST_F(ShowConsoleWindow, RetargetsAnExistingWindow) {
  test::LoopbackListener workbench;
  shell.console_window.present = true;
  shell.console_window.checks_left = 2;
  const std::string url = "http://127.0.0.1:" + std::to_string(workbench.port()) + "/";
  ASSERT_TRUE(shows.show_console_window(url));
  EXPECT_THAT(shell.console_window.recorded(),
              ElementsAre("exists", "unminimize", "show", "focus", "navigate " + url));
}

// The workbench is still starting when the wait ends: the window stands on an
// empty page, and the watchdog loads the URL where the workbench listens once
// the port answers.
TEST_F(ShowConsoleWindow, LeavesTheLoadToTheWatchdogWhileTheWorkbenchIsNotUp) {
  const uint16_t port = test::closed_port();
  ConsoleShows quick(shell.console_window, pool, {20ms, 1h}, {2, 1ms});
  const std::string at_port = ":" + std::to_string(port) + "/api/auth/auto?ticket=t";
  ASSERT_TRUE(quick.show_console_window("http://localhost" + at_port));
  EXPECT_THAT(shell.console_window.recorded(), Contains("create about:blank"));

  test::LoopbackListener workbench(port);
  const std::string load = "navigate http://127.0.0.1" + at_port;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!testing::Value(shell.console_window.recorded(), Contains(load)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  const std::vector<std::string> seen = shell.console_window.recorded();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), load), 1);
}

// Another user listens on the workbench's port: the window, when new, stays on
// its empty page and is sent nowhere, and the show says why.
TEST_F(ShowConsoleWindow, LoadsNothingWhenOnlyAnotherUserListens) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const uint16_t port = test::closed_port();
  test::OtherUsersListener other(test::kNobody, "127.0.0.1", port);
  ASSERT_TRUE(other.listening());
  const std::string url = "http://localhost:" + std::to_string(port) + "/api/auth/auto?ticket=t";
  for (const bool shown : {false, true}) {
    test::FakeShell shell;
    ConsoleShows shows(shell.console_window, pool);
    shell.console_window.present = shown;
    const Status s = shows.show_console_window(url);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "监听工作台端口 " + std::to_string(port) + " 的程序不属于当前用户，未打开工作台");
    EXPECT_THAT(shell.console_window.recorded(), Not(Contains(testing::StartsWith("navigate"))));
    EXPECT_THAT(shell.console_window.recorded(), Contains(testing::StartsWith("create")).Times(shown ? 0 : 1));
    EXPECT_EQ(shell.console_window.uri(), shown ? std::nullopt : std::optional<std::string>("about:blank"));
  }
}

TEST_F(ShowConsoleWindow, StopsWhenTheWindowRefusesTheFocusOrCannotBeBuilt) {
  shell.console_window.present = true;
  shell.console_window.focus_error = "no focus";
  Status s = shows.show_console_window("http://127.0.0.1:1/");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "no focus");
  EXPECT_THAT(shell.console_window.recorded(), Not(Contains(testing::StartsWith("navigate"))));

  test::LoopbackListener workbench;
  test::FakeShell failing;
  ConsoleShows failing_shows(failing.console_window, pool);
  failing.console_window.create_error = "控制台窗口创建无响应";
  s = failing_shows.show_console_window("http://127.0.0.1:" + std::to_string(workbench.port()) + "/");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "控制台窗口创建无响应");
}

}  // namespace
}  // namespace rdk
