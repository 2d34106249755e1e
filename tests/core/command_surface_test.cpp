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

// Commands of the shapes the app has, declared as a subsystem declares its own.
struct MountArgs {
  std::string name;
  Port local_port = 0;
  std::optional<Port> external_port;
  static constexpr auto fields() {
    return std::tuple{ArgField{"name", &MountArgs::name}, ArgField{"localPort", &MountArgs::local_port},
                      ArgField{"externalPort", &MountArgs::external_port}};
  }
};

struct SwitchArgs {
  std::optional<bool> first;
  std::optional<bool> second;
  static constexpr auto fields() {
    return std::tuple{ArgField{"first", &SwitchArgs::first}, ArgField{"second", &SwitchArgs::second}};
  }
};

struct DrawArgs {
  std::string text;
  bool on = false;
  static constexpr auto fields() { return std::tuple{ArgField{"text", &DrawArgs::text}, ArgField{"on", &DrawArgs::on}}; }
};

constexpr Command<> kStatus{"status"};
constexpr Command<> kWait{"wait"};
constexpr Command<> kThrows{"throws"};
constexpr Command<> kThrowsOther{"throws_other"};
constexpr Command<MountArgs> kMount{"mount"};
constexpr Command<SwitchArgs> kSwitches{"switches", RunsOn::OwnTask};
constexpr Command<DrawArgs> kDraw{"draw", RunsOn::UiThread};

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

TEST_F(Surface, HoldsWhatWasPluggedInOrderAndRefusesOtherNames) {
  surface.plug(kStatus, [] { return Result<Json>(nullptr); });
  surface.plug(kMount, [](const MountArgs&) { return Result<Json>(nullptr); });
  surface.plug(kDraw, [](const DrawArgs&) { return Result<Json>(nullptr); });
  const std::vector<CommandSpec> plugged = surface.commands();
  ASSERT_EQ(plugged.size(), 3u);
  EXPECT_EQ(plugged[0], (CommandSpec{"status", {}, RunsOn::BlockingWorker}));
  EXPECT_EQ(plugged[1].args, (std::vector<ArgSpec>{{"name", ArgType::Text},
                                                   {"localPort", ArgType::Port},
                                                   {"externalPort", ArgType::OptionalPort}}));
  EXPECT_EQ(plugged[2].runs_on, RunsOn::UiThread);
  EXPECT_EQ(text(call("Status")), "Command Status not found");
  EXPECT_EQ(text(call("wait")), "Command wait not found");
  EXPECT_THROW(surface.plug(kStatus, [] { return Result<Json>(nullptr); }), std::logic_error);
}

TEST_F(Surface, BodiesReadTheirArgumentsFilledByTheCheck) {
  surface.plug(kMount, [](const MountArgs& a) -> Result<Json> {
    return a.name + ":" + std::to_string(a.local_port) + ":" +
           (a.external_port ? std::to_string(*a.external_port) : "-");
  });
  surface.plug(kSwitches, [](const SwitchArgs& a) -> Result<Json> {
    return Json{a.first.has_value(), a.second.value_or(true)};
  });
  EXPECT_EQ(text(call("mount", {{"name", "lab"}, {"localPort", 8888}})), "\"lab:8888:-\"");
  EXPECT_EQ(text(call("mount", {{"name", "lab"}, {"localPort", 65535}, {"externalPort", 443}})),
            "\"lab:65535:443\"");
  EXPECT_EQ(text(call("switches", {{"second", false}, {"first", nullptr}})), "[false,false]");
}

TEST_F(Surface, RunsBodiesWhereTheTableSaysAndRepliesOnTheUiThread) {
  std::atomic<bool> tray_on_ui = false, status_on_ui = true;
  surface.plug(kDraw, [&](const DrawArgs& args) -> Result<Json> {
    tray_on_ui = ui.on_ui_thread();
    return args.text;
  });
  surface.plug(kStatus, [&]() -> Result<Json> {
    status_on_ui = ui.on_ui_thread();
    return Json{{"ok", true}};
  });
  EXPECT_EQ(text(call("draw", {{"text", "P2P 直连"}, {"on", true}})), "\"P2P 直连\"");
  EXPECT_TRUE(tray_on_ui);
  EXPECT_TRUE(replied_on_ui);
  EXPECT_EQ(text(call("status")), R"({"ok":true})");
  EXPECT_FALSE(status_on_ui);
  EXPECT_TRUE(replied_on_ui);
}

TEST_F(Surface, ArgumentFaultsNeverReachTheBody) {
  std::atomic<int> calls = 0;
  surface.plug(kDraw, [&](const DrawArgs&) -> Result<Json> { return ++calls, nullptr; });
  surface.plug(kMount, [&](const MountArgs&) -> Result<Json> { return ++calls, nullptr; });
  EXPECT_FALSE(call("draw", {{"text", ""}, {"on", "true"}}));
  EXPECT_FALSE(call("mount", {{"name", "x"}}));
  EXPECT_EQ(calls, 0);
}

TEST_F(Surface, BodyFaultsBecomeTaskTexts) {
  surface.plug(kThrows, []() -> Result<Json> { throw std::runtime_error("boom \"x\""); });
  surface.plug(kThrowsOther, []() -> Result<Json> { throw 42; });
  surface.plug(kStatus, []() -> Result<Json> { return Failure{"守护进程未运行"}; });
  surface.plug(kSwitches, [](const SwitchArgs&) -> Result<Json> { throw std::runtime_error("no file"); });
  EXPECT_EQ(text(call("throws")), R"(task 1 panicked with message "boom \"x\"")");
  EXPECT_EQ(text(call("throws_other")), "task 2 panicked");
  EXPECT_EQ(text(call("status")), "守护进程未运行");
  EXPECT_EQ(text(call("switches")), "switches failed: no file");
}

TEST_F(Surface, LongBlockingCallsDoNotDelayOthers) {
  // Twenty calls parked in the blocking pool (as long connects would be) while a status call goes through.
  std::latch release(1);
  std::atomic<int> parked = 0;
  surface.plug(kWait, [&]() -> Result<Json> {
    ++parked;
    release.wait();
    return nullptr;
  });
  surface.plug(kStatus, []() -> Result<Json> { return "answered"; });
  std::atomic<int> connects_done = 0;
  ui.run([&] {
    for (int i = 0; i < 20; ++i) surface.dispatch("wait", Json::object(), [&](Result<Json>) { ++connects_done; });
  });
  while (parked < 20) std::this_thread::yield();
  EXPECT_EQ(text(call("status")), "\"answered\"");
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
