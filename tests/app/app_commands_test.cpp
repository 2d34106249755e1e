#include "app/app_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/fake_shell.h"
#include "support/loopback_listener.h"
#include "support/temp_home.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

using namespace std::chrono_literals;

// More console_open calls than there are command workers, all waiting for a
// workbench port that stays closed, with the app's real commands and pools: the
// settings and an argument error are still answered at once.
TEST(ConsoleOpen, PortWaitsLeaveTheCommandWorkersFree) {
  test::TempHome home;
  test::ThreadUiExecutor ui;
  CommandSurface surface(ui);
  test::FakeShell shell;
  shell.console_window.checks_left = 1;
  ConsoleShows console(shell.console_window, surface.blocking_pool());
  daemon::DaemonClient daemon({});
  SharedTrayItems tray(TrayItems{});
  plug_app_commands(surface, {.shell = shell,
                              .console = console,
                              .daemon = daemon,
                              .tray = tray,
                              .change_tray = [](bool) { return Status{}; }});
  const uint16_t port = test::closed_port();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";

  constexpr int kOpens = 8;
  std::atomic<int> replied = 0, succeeded = 0;
  ui.run([&] {
    for (int i = 0; i < kOpens; ++i) {
      surface.dispatch("console_open", Json{{"url", url}}, [&](Result<Json> r) {
        succeeded += r.ok();
        ++replied;
      });
    }
  });
  // Each show looks the window up before its port wait.
  auto waiting = [&] {
    auto calls = shell.console_window.recorded();
    return std::count(calls.begin(), calls.end(), "exists");
  };
  while (waiting() < kOpens) std::this_thread::sleep_for(1ms);

  auto call = [&](const std::string& name, const Json& args) {
    std::promise<Result<Json>> replied;
    ui.post([&] { surface.dispatch(name, args, [&](Result<Json> r) { replied.set_value(std::move(r)); }); });
    return replied.get_future().get();
  };
  Result<Json> settings = call("app_settings_get", Json::object());
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_TRUE(settings.value().is_object());
  EXPECT_EQ(call("console_open", Json::object()).error(), "command console_open missing required key url");
  EXPECT_EQ(replied, 0);

  test::LoopbackListener workbench(port);  // each wait ends at its next attempt
  while (replied < kOpens) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(succeeded, kOpens);
}

}  // namespace
}  // namespace rdk
