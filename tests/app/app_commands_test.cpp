#include "app/app_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include "shell/bridge.h"
#include "support/fake_shell.h"
#include "support/loopback_listener.h"
#include "support/temp_home.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

using namespace std::chrono_literals;

// The app's one list of commands, as each subsystem declares them.
CommandSpec declared(std::string_view name) {
  for (const CommandSpec& spec : app_commands()) {
    if (spec.name == name) return spec;
  }
  ADD_FAILURE() << "no command " << name;
  return {};
}

TEST(AppCommands, DeclareTheSurfacesCommandsOnceEach) {
  std::vector<std::string> names;
  for (const CommandSpec& spec : app_commands()) names.emplace_back(spec.name);
  std::vector<std::string> specified = {"daemon_status", "daemon_connect", "daemon_disconnect", "daemon_tcc_warmup",
                                        "probe_full_disk_access", "daemon_bind_auth", "daemon_doctor", "daemon_services",
                                        "daemon_services_discover", "daemon_service_mount", "daemon_service_unmount",
                                        "console_start", "console_open", "console_stop", "console_status",
                                        "console_config", "console_scan", "console_set_telemetry", "open_fda_settings",
                                        "install_daemon", "update_tray", "app_settings_get", "app_settings_set",
                                        "app_export_diagnostics", "open_url"};
  std::sort(names.begin(), names.end());
  std::sort(specified.begin(), specified.end());
  EXPECT_EQ(names, specified);
  EXPECT_EQ(declared("update_tray").runs_on, RunsOn::UiThread);
  EXPECT_EQ(declared("console_open").runs_on, RunsOn::BlockingWorker);
  EXPECT_EQ(declared("app_settings_set").runs_on, RunsOn::OwnTask);
  EXPECT_EQ(declared("daemon_status").runs_on, RunsOn::BlockingWorker);
}

// The app's commands plugged into a surface, with the bridge's, as main plugs them.
struct PluggedApp {
  PluggedApp() {
    plug_app_commands(surface, {.shell = shell,
                                .console = console,
                                .daemon = daemon,
                                .tray = tray,
                                .system = system,
                                .manager = manager,
                                .platform = platform()});
  }

  test::TempHome home;
  test::ThreadUiExecutor ui;
  CommandSurface surface{ui};
  test::FakeShell shell;
  ConsoleShows console{shell.console_window, surface.blocking_pool()};
  daemon::DaemonClient daemon{daemon::DaemonPlaces{}};
  SharedTrayItems tray{TrayItems{}};
  SystemChanges system{shell};
  manager::WorkbenchManager manager{platform()};
  Bridge bridge{surface, [](const std::string&) { return Status{}; }};
};

// What the app plugs is what it declares, so the panel's generated calls meet a body each.
TEST(AppCommands, PlugsEveryDeclaredCommand) {
  PluggedApp app;
  EXPECT_EQ(app.surface.commands(), app_commands());
}

struct ArgCase {
  const char* command;
  const char* args;
  const char* outcome;  // the kept arguments as JSON, or the error text
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class TakeArgs : public testing::TestWithParam<ArgCase> {};

TEST_P(TakeArgs, KeepsGivenValuesOrNamesTheFirstFault) {
  const ArgCase& c = GetParam();
  const CommandSpec spec = declared(c.command);
  Result<Json> taken = take_args(spec.name, spec.args, Json::parse(c.args));
  EXPECT_EQ(taken ? taken.value().dump() : taken.error(), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Declared, TakeArgs,
    testing::Values(
        ArgCase{"daemon_status", R"({"extra": 1})", "{}"},
        ArgCase{"daemon_service_mount", R"({"name": "jupyter", "localPort": 8888})",
                R"({"localPort":8888,"name":"jupyter"})"},
        ArgCase{"daemon_service_mount", R"({"name": "a", "localPort": 0, "externalPort": null})",
                R"({"localPort":0,"name":"a"})"},
        ArgCase{"daemon_service_mount", R"({"name": "a", "localPort": 65535, "externalPort": 443})",
                R"({"externalPort":443,"localPort":65535,"name":"a"})"},
        ArgCase{"daemon_service_mount", R"({"name": "a"})",
                "command daemon_service_mount missing required key localPort"},
        // The first failing argument in table order decides.
        ArgCase{"daemon_service_mount", R"({"localPort": "80"})",
                "command daemon_service_mount missing required key name"},
        ArgCase{"daemon_service_mount", R"({"name": 5, "localPort": -1})",
                "invalid args `name` for command `daemon_service_mount`: expected a string, found the number 5"},
        ArgCase{"daemon_service_unmount", R"({"localPort": 70000})",
                "invalid args `localPort` for command `daemon_service_unmount`: expected an integer from 0 to "
                "65535, found the number 70000"},
        ArgCase{"daemon_service_unmount", R"({"localPort": -1})",
                "invalid args `localPort` for command `daemon_service_unmount`: expected an integer from 0 to "
                "65535, found the number -1"},
        ArgCase{"daemon_service_unmount", R"({"localPort": 1.5})",
                "invalid args `localPort` for command `daemon_service_unmount`: expected an integer from 0 to "
                "65535, found the number 1.5"},
        ArgCase{"daemon_service_unmount", R"({"localPort": "80"})",
                "invalid args `localPort` for command `daemon_service_unmount`: expected an integer from 0 to "
                "65535, found the string \"80\""},
        ArgCase{"daemon_service_unmount", R"({"localPort": null})",
                "invalid args `localPort` for command `daemon_service_unmount`: expected an integer from 0 to "
                "65535, found null"},
        ArgCase{"update_tray", R"({"state": "p2p", "statusText": "x", "connected": "true", "daemonOk": true})",
                "invalid args `connected` for command `update_tray`: expected a boolean, found the string "
                "\"true\""},
        ArgCase{"update_tray",
                R"({"state": "p2p", "statusText": "x", "connected": true, "daemonOk": true, "linkEndsAsked": 4294967295,
                    "desktopNotices": null})",
                R"({"connected":true,"daemonOk":true,"linkEndsAsked":4294967295,"state":"p2p","statusText":"x"})"},
        ArgCase{"update_tray",
                R"({"state": "p2p", "statusText": "x", "connected": true, "daemonOk": true, "linkEndsAsked": -1})",
                "invalid args `linkEndsAsked` for command `update_tray`: expected an integer from 0 to 4294967295, "
                "found the number -1"},
        ArgCase{"daemon_bind_auth", R"({"accessToken": "a", "refreshToken": null})", R"({"accessToken":"a"})"},
        ArgCase{"app_settings_set", "{}", "{}"},
        ArgCase{"app_settings_set", R"({"trayVisible": 1})",
                "invalid args `trayVisible` for command `app_settings_set`: expected a boolean, found the number "
                "1"},
        ArgCase{"console_set_telemetry", "null", "command console_set_telemetry missing required key enabled"}),
    [](const testing::TestParamInfo<ArgCase>& info) { return "case" + std::to_string(info.index); });

// More console_open calls than there are command workers, all waiting for a
// workbench port that stays closed, with the app's real commands and pools: the
// settings and an argument error are still answered at once.
TEST(ConsoleOpen, PortWaitsLeaveTheCommandWorkersFree) {
  PluggedApp app;
  app.shell.console_window.checks_left = 1;
  test::ThreadUiExecutor& ui = app.ui;
  CommandSurface& surface = app.surface;
  test::FakeShell& shell = app.shell;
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
