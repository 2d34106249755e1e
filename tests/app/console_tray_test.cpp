#include "app/console_tray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/fake_shell.h"
#include "support/loopback_listener.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

TEST(TrayConsoleTarget, BuildsTheUrlFromTheConfiguration) {
  struct Case {
    const char* config;
    uint16_t port;
    const char* url;
  } cases[] = {
      // Encoded as the panel's encodeURIComponent does: its own marks stay, every other byte is upper-case hex.
      {R"({"ui":{"port":3100,"autoLoginToken":"a b&c"}})", 3100, "http://localhost:3100/api/auth/auto?ticket=a%20b%26c"},
      {R"({"ui":{"port":3100,"autoLoginToken":"tk/1+=?#%"}})", 3100,
       "http://localhost:3100/api/auth/auto?ticket=tk%2F1%2B%3D%3F%23%25"},
      {R"j({"ui":{"port":3100,"autoLoginToken":"Az09-_.!~*'()"}})j", 3100,
       "http://localhost:3100/api/auth/auto?ticket=Az09-_.!~*'()"},
      {R"({"ui":{"port":3100,"autoLoginToken":"票"}})", 3100, "http://localhost:3100/api/auth/auto?ticket=%E7%A5%A8"},
      {R"({"ui":{"port":3100,"autoLoginToken":""}})", 3100, "http://localhost:3100"},
      {R"({"ui":{"port":3100}})", 3100, "http://localhost:3100"},
      {R"({})", 3001, "http://localhost:3001"},
      {R"({"ui":{"port":-1,"autoLoginToken":7}})", 3001, "http://localhost:3001"},
      {R"({"ui":{"port":"3100"}})", 3001, "http://localhost:3001"},
      {R"([1])", 3001, "http://localhost:3001"},
  };
  for (const Case& c : cases) {
    TrayConsoleTarget target = tray_console_target(Json::parse(c.config));
    EXPECT_EQ(target.port, c.port) << c.config;
    EXPECT_EQ(target.url, c.url) << c.config;
  }
}

class OpenConsoleFromTray : public testing::Test {
 protected:
  test::TempHome home;
  BlockingPool pool;
  test::FakeShell shell;
  ConsoleShows console{shell.console_window, pool};
};

TEST_F(OpenConsoleFromTray, OpensTheWorkbenchThatAlreadyListensWhenTheStartFails) {
  test::LoopbackListener workbench;
  test::write_file(home.path() / ".roamdesk/v2/config.json",
                   R"({"ui":{"port":)" + std::to_string(workbench.port()) + R"(,"autoLoginToken":"tok"}})");
  shell.console_window.checks_left = 1;
  open_console_from_tray(shell, console, pool, [] { return Result<Json>(Failure{"已在运行"}); });
  EXPECT_THAT(shell.console_window.recorded(),
              Contains("navigate http://127.0.0.1:" + std::to_string(workbench.port()) + "/api/auth/auto?ticket=tok"));
  EXPECT_THAT(shell.recorded(), ElementsAre());
}

TEST_F(OpenConsoleFromTray, BringsThePanelForwardWithTheReasonWhenAnotherUserHoldsThePort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const uint16_t port = test::closed_port();
  test::OtherUsersListener other(test::kNobody, "127.0.0.1", port);
  ASSERT_TRUE(other.listening());
  test::write_file(home.path() / ".roamdesk/v2/config.json",
                   R"({"ui":{"port":)" + std::to_string(port) + R"(,"autoLoginToken":"tok"}})");
  open_console_from_tray(shell, console, pool, [] { return Result<Json>(Json::object()); });
  EXPECT_THAT(shell.recorded(), ElementsAre("show_main_window", R"(emit tray-console-error "监听工作台端口 )" +
                                                                    std::to_string(port) + R"( 的程序不属于当前用户，未打开工作台")"));
  // The window stands on its empty page: nothing was sent to that listener.
  EXPECT_THAT(shell.console_window.recorded(), ElementsAre("exists", "create about:blank"));
}

TEST_F(OpenConsoleFromTray, BringsThePanelForwardWithTheStartErrorWhenNothingListens) {
  test::write_file(home.path() / ".roamdesk/v2/config.json",
                   R"({"ui":{"port":)" + std::to_string(test::closed_port()) + "}}");
  open_console_from_tray(shell, console, pool, [] { return Result<Json>(Failure{"启动失败：组件下载失败"}); },
                         {3, 1ms});
  EXPECT_THAT(shell.recorded(), ElementsAre("show_main_window", R"(emit tray-console-error "启动失败：组件下载失败")"));
  EXPECT_THAT(shell.console_window.recorded(), ElementsAre());
}

// In a child with no room for another thread stack, the tray's start (on the UI
// thread) is refused its thread: the panel comes forward with the error and the
// process goes on. Exits 0, or prints what went wrong.
[[noreturn]] void start_open_console_from_tray_without_threads() {
  BlockingPool pool;
  test::FakeShell shell;
  ConsoleShows console(shell.console_window, pool);
  manager::WorkbenchManager manager{platform()};
  test::limit_address_space(1 << 20);
  start_open_console_from_tray(shell, console, pool, manager);
  const std::vector<std::string> calls = shell.recorded();
  std::string fault;
  if (calls.size() != 2 || calls[0] != "show_main_window" || !calls[1].starts_with("emit tray-console-error \"")) {
    fault = "recorded:";
    for (const std::string& call : calls) fault += " " + call + ";";
  }
  std::fputs(fault.c_str(), stderr);
  std::_Exit(fault.empty() ? 0 : 1);
}

TEST_F(OpenConsoleFromTray, ThreadTheSystemRefusesBringsThePanelForwardWithTheError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_open_console_from_tray_without_threads(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rdk
