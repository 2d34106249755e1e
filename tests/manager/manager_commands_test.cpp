#include <gtest/gtest.h>

#include <future>

#include "core/command_surface.h"
#include "manager/manager_commands.h"
#include "manager_test_support.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

Result<Json> call(test::ThreadUiExecutor& ui, CommandSurface& surface, const char* name, const Json& args) {
  std::promise<Result<Json>> reply;
  ui.post([&] { surface.dispatch(name, args, [&](Result<Json> r) { reply.set_value(std::move(r)); }); });
  return reply.get_future().get();
}

// A main window that has shown all along.
std::optional<manager::ReplyClock::time_point> shown_since_boot() { return manager::ReplyClock::time_point{}; }

// Each console command runs the manager once; the script echoes its arguments,
// or fails when asked to stop, so the reply and the error travel unchanged.
TEST(ConsoleCommands, PassTheirSubCommandAndHandBackTheReply) {
  ASSERT_TRUE(std::filesystem::exists(test::node22()));
  test::TempHome home;
  test::ResourceDir resources;
  resources.install_script(R"(
    const args = process.argv.slice(2);
    if (args[0] === "stop") { console.log('{"ok": false, "error": "停不下来", "hint": "稍后重试"}'); process.exit(1); }
    console.log(JSON.stringify(args));)");
  test::ThreadUiExecutor ui;
  CommandSurface surface(ui);
  manager::WorkbenchManager manager{platform()};
  plug_manager_commands(surface, manager, {.facts = [] { return std::nullopt; }, .window_shown_since = shown_since_boot});
  auto call = [&](const char* name, const Json& args) {
    Result<Json> r = rdk::call(ui, surface, name, args);
    return r ? r.value().dump() : "error: " + r.error();
  };
  EXPECT_EQ(call("console_start", Json::object()), R"(["start"])");
  EXPECT_EQ(call("console_stop", Json::object()), "error: 停不下来（稍后重试）");
  EXPECT_EQ(call("console_status", Json::object()), R"(["status"])");
  EXPECT_EQ(call("console_config", Json::object()), R"(["config"])");
  EXPECT_EQ(call("console_scan", Json::object()), R"(["scan"])");
  EXPECT_EQ(call("console_set_telemetry", {{"enabled", true}}), R"(["telemetry","on"])");
  EXPECT_EQ(call("console_set_telemetry", {{"enabled", false}}), R"(["telemetry","off"])");
}

// While nothing changes, status and config come from the last runs; a workbench
// command in between makes both run again.
TEST(ConsoleCommands, StatusAndConfigRunAgainAfterAWorkbenchCommand) {
  ASSERT_TRUE(std::filesystem::exists(test::node22()));
  test::TempHome home;
  test::ResourceDir resources;
  const std::filesystem::path log = home.path() / "runs.log";
  resources.install_script("require('fs').appendFileSync(" + Json(log.string()).dump() +
                           ", process.argv[2] + '\\n'); console.log('{}')");
  test::ThreadUiExecutor ui;
  CommandSurface surface(ui);
  const manager::WorkbenchFacts unchanged;
  manager::WorkbenchManager manager{platform()};
  plug_manager_commands(surface, manager, {.facts = [&] { return unchanged; }, .window_shown_since = shown_since_boot});
  for (const char* command : {"console_status", "console_config", "console_status", "console_config"}) {
    ASSERT_TRUE(call(ui, surface, command, Json::object())) << command;
  }
  ASSERT_TRUE(call(ui, surface, "console_set_telemetry", {{"enabled", false}}));
  ASSERT_TRUE(call(ui, surface, "console_status", Json::object()));
  ASSERT_TRUE(call(ui, surface, "console_config", Json::object()));
  EXPECT_EQ(test::read_file(log), "status\nconfig\ntelemetry\nstatus\nconfig\n");
}

}  // namespace
}  // namespace rdk
