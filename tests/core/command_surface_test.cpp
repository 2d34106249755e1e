#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <latch>
#include <stdexcept>

#include "core/command_surface.h"
#include "support/address_space.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

using namespace std::chrono_literals;

TEST(CommandTable, HoldsTheCommandsInRegistrationOrder) {
  const char* names[] = {"daemon_status", "daemon_connect", "daemon_disconnect", "daemon_tcc_warmup",
                         "probe_full_disk_access", "daemon_bind_auth", "daemon_doctor", "daemon_services",
                         "daemon_services_discover", "daemon_service_mount", "daemon_service_unmount",
                         "console_start", "console_open", "console_stop", "console_status", "console_config",
                         "console_scan", "console_set_telemetry", "open_fda_settings", "install_daemon",
                         "update_tray", "app_settings_get", "app_settings_set",
                         "app_export_diagnostics", "open_url"};
  ASSERT_EQ(command_table().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(command_table()[i].name, names[i]) << i;
  EXPECT_EQ(find_command("update_tray")->runs_on, RunsOn::UiThread);
  EXPECT_EQ(find_command("console_open")->runs_on, RunsOn::BlockingWorker);
  EXPECT_EQ(find_command("app_settings_set")->runs_on, RunsOn::OwnTask);
  EXPECT_EQ(find_command("Daemon_Status"), nullptr);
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
  Result<Json> taken = take_args(*find_command(c.command), Json::parse(c.args));
  EXPECT_EQ(taken ? taken.value().dump() : taken.error(), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TakeArgs,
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

// A surface with a test UI thread; `call` dispatches from the UI thread and waits for the reply.
class Surface : public testing::Test {
 protected:
  Result<Json> call(const std::string& name, const Json& args = Json::object()) {
    std::promise<Result<Json>> replied;
    auto future = replied.get_future();
    ui.post([&] {
      surface.dispatch(name, args, [&, this](Result<Json> r) {
        replied_on_ui = ui.on_ui_thread();
        replied.set_value(std::move(r));
      });
    });
    return future.get();
  }

  static std::string text(const Result<Json>& r) { return r ? r.value().dump() : r.error(); }

  test::ThreadUiExecutor ui;
  CommandSurface surface{ui};
  bool replied_on_ui = false;
};

TEST_F(Surface, RejectsUnknownNamesAndUnpluggedBodies) {
  EXPECT_EQ(text(call("Daemon_status")), "Command Daemon_status not found");
  Result<Json> unplugged = call("daemon_doctor");
  ASSERT_FALSE(unplugged);
  EXPECT_NE(unplugged.error().find("daemon_doctor"), std::string::npos);
  EXPECT_THROW(surface.plug("no_such_command", {}), std::logic_error);
}

TEST_F(Surface, RefusesABodyThatTakesOtherArgumentsThanTheTable) {
  auto none = [] { return Result<Json>(nullptr); };
  EXPECT_THROW(surface.plug("update_tray", none), std::logic_error);
  EXPECT_THROW(surface.plug<ConsoleOpenArgs>("daemon_status", [&](const ConsoleOpenArgs&) { return none(); }),
               std::logic_error);
  EXPECT_THROW(surface.plug<ServiceUnmountArgs>("daemon_service_mount", [&](const ServiceUnmountArgs&) { return none(); }),
               std::logic_error);
}

TEST_F(Surface, BodiesReadTheirArgumentsFilledByTheCheck) {
  surface.plug<ServiceMountArgs>("daemon_service_mount", [](const ServiceMountArgs& a) -> Result<Json> {
    return a.name + ":" + std::to_string(a.local_port) + ":" +
           (a.external_port ? std::to_string(*a.external_port) : "-");
  });
  surface.plug<SettingsChangeArgs>("app_settings_set", [](const SettingsChangeArgs& a) -> Result<Json> {
    return Json{a.autostart.has_value(), a.tray_visible.value_or(true), a.auto_open_console.has_value()};
  });
  EXPECT_EQ(text(call("daemon_service_mount", {{"name", "lab"}, {"localPort", 8888}})), "\"lab:8888:-\"");
  EXPECT_EQ(text(call("daemon_service_mount", {{"name", "lab"}, {"localPort", 65535}, {"externalPort", 443}})),
            "\"lab:65535:443\"");
  EXPECT_EQ(text(call("app_settings_set", {{"trayVisible", false}, {"autoOpenConsole", nullptr}})),
            "[false,false,false]");
}

TEST_F(Surface, RunsBodiesWhereTheTableSaysAndRepliesOnTheUiThread) {
  std::atomic<bool> tray_on_ui = false, status_on_ui = true;
  surface.plug<TrayStateArgs>("update_tray", [&](const TrayStateArgs& args) -> Result<Json> {
    tray_on_ui = ui.on_ui_thread();
    return args.status_text;
  });
  surface.plug("daemon_status", [&]() -> Result<Json> {
    status_on_ui = ui.on_ui_thread();
    return Json{{"ok", true}};
  });
  EXPECT_EQ(text(call("update_tray", {{"state", "p2p"}, {"statusText", "P2P 直连"}, {"connected", true},
                                      {"daemonOk", true}})),
            "\"P2P 直连\"");
  EXPECT_TRUE(tray_on_ui);
  EXPECT_TRUE(replied_on_ui);
  EXPECT_EQ(text(call("daemon_status")), R"({"ok":true})");
  EXPECT_FALSE(status_on_ui);
  EXPECT_TRUE(replied_on_ui);
}

TEST_F(Surface, ArgumentFaultsNeverReachTheBody) {
  std::atomic<int> calls = 0;
  surface.plug<TrayStateArgs>("update_tray", [&](const TrayStateArgs&) -> Result<Json> { return ++calls, nullptr; });
  surface.plug<ServiceMountArgs>("daemon_service_mount",
                                 [&](const ServiceMountArgs&) -> Result<Json> { return ++calls, nullptr; });
  EXPECT_FALSE(call("update_tray", {{"state", "p2p"}, {"statusText", ""}, {"connected", "true"}, {"daemonOk", true}}));
  EXPECT_FALSE(call("daemon_service_mount", {{"name", "x"}}));
  EXPECT_EQ(calls, 0);
}

TEST_F(Surface, BodyFaultsBecomeTaskTexts) {
  surface.plug("daemon_doctor", []() -> Result<Json> { throw std::runtime_error("boom \"x\""); });
  surface.plug("daemon_services", []() -> Result<Json> { throw 42; });
  surface.plug("daemon_status", []() -> Result<Json> { return Failure{"守护进程未运行"}; });
  EXPECT_EQ(text(call("daemon_doctor")), R"(task 1 panicked with message "boom \"x\"")");
  EXPECT_EQ(text(call("daemon_services")), "task 2 panicked");
  EXPECT_EQ(text(call("daemon_status")), "守护进程未运行");
}

TEST_F(Surface, LongBlockingCallsDoNotDelayOthers) {
  // Twenty calls parked in the blocking pool (as long connects would be) while a status call goes through.
  std::latch release(1);
  std::atomic<int> parked = 0;
  surface.plug("daemon_connect", [&]() -> Result<Json> {
    ++parked;
    release.wait();
    return nullptr;
  });
  surface.plug("daemon_status", []() -> Result<Json> { return "answered"; });
  std::atomic<int> connects_done = 0;
  ui.run([&] {
    for (int i = 0; i < 20; ++i) surface.dispatch("daemon_connect", Json::object(), [&](Result<Json>) { ++connects_done; });
  });
  while (parked < 20) std::this_thread::yield();
  EXPECT_EQ(text(call("daemon_status")), "\"answered\"");
  EXPECT_EQ(connects_done, 0);
  release.count_down();
  while (connects_done < 20) std::this_thread::yield();
}

TEST(BlockingPool, GrowsForConcurrentWorkAndRetiresIdleThreads) {
  BlockingPool pool(20ms);
  std::latch all_running(8), release(1);
  std::atomic<int> done = 0;
  for (int i = 0; i < 8; ++i) {
    pool.submit([&]() -> Result<Json> { all_running.count_down(); release.wait(); return nullptr; },
                [&](Result<Json>) { ++done; });
  }
  all_running.wait();  // would hang if the pool did not grow to eight threads
  EXPECT_GE(pool.thread_count(), 8u);
  release.count_down();
  while (done < 8) std::this_thread::yield();
  while (pool.thread_count() > 0) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(run_blocking(pool, [] { return Result<Json>(7); }).value(), 7);
}

// Parks `count` tasks until `release`; counts their answers and keeps the failures.
struct ParkedTasks {
  ParkedTasks(BlockingPool& pool, int count) {
    for (int i = 0; i < count; ++i) {
      pool.submit(
          [this]() -> Result<Json> {
            ++running;
            release.wait();
            return nullptr;
          },
          [this](Result<Json> outcome) {
            std::lock_guard lock(mutex);
            if (!outcome) failures.push_back(outcome.error());
            ++answered;
          });
    }
  }
  // Waits (within bounds) until `count` tasks were answered.
  bool wait_answered(int count) {
    for (int i = 0; i < 2000 && answered < count; ++i) std::this_thread::sleep_for(5ms);
    return answered == count;
  }

  std::latch release{1};
  std::atomic<int> running = 0, answered = 0;
  std::mutex mutex;
  std::vector<std::string> failures;
};

TEST(BlockingPool, BeyondItsCapTasksWaitForAFreeThread) {
  BlockingPool pool(10s, 2);
  ParkedTasks tasks(pool, 5);
  while (tasks.running < 2) std::this_thread::yield();
  EXPECT_EQ(pool.thread_count(), 2u);
  EXPECT_EQ(tasks.answered, 0);
  tasks.release.count_down();
  ASSERT_TRUE(tasks.wait_answered(5));
  EXPECT_TRUE(tasks.failures.empty());
  EXPECT_EQ(tasks.running, 5);
  EXPECT_LE(pool.thread_count(), 2u);
}

// In a child with room for a few thread stacks only: the tasks the system
// refuses a thread for are answered with a text, the others run, and the pool
// keeps working. Exits 0, or prints what went wrong.
[[noreturn]] void submit_more_than_the_system_allows() {
  test::limit_address_space(64 << 20);
  BlockingPool pool(10s, 1000);
  ParkedTasks tasks(pool, 100);
  tasks.release.count_down();
  const auto was_cancelled = [](const std::string& text) {
    return text.starts_with("task ") && text.ends_with(" was cancelled");
  };
  std::string fault;
  if (!tasks.wait_answered(100)) fault = "not every task was answered";
  else if (tasks.failures.empty()) fault = "no thread was refused";
  else if (!was_cancelled(tasks.failures.front())) fault = "refused with: " + tasks.failures.front();
  else if (tasks.running + static_cast<int>(tasks.failures.size()) != 100) fault = "a refused task ran";
  else if (run_blocking(pool, [] { return Result<Json>(7); }).value() != 7) fault = "the pool stopped";
  std::fputs(fault.c_str(), stderr);
  std::_Exit(fault.empty() ? 0 : 1);
}

TEST(BlockingPool, ThreadTheSystemRefusesEndsTheTaskNotTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Its stderr also holds the log's warnings about the refused threads.
  EXPECT_EXIT(submit_more_than_the_system_allows(), testing::ExitedWithCode(0), "");
}

TEST(WorkerPool, TaskThatThrowsLeavesTheWorkerRunning) {
  WorkerPool pool(1);
  std::promise<void> later;
  pool.post([] { throw std::runtime_error("escaped"); });
  pool.post([] { throw 42; });
  pool.post([&] { later.set_value(); });
  EXPECT_EQ(later.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace rdk
