// Children that misbehave: a manager that leaves a background process on its
// output pipes, one that writes without end, one that never exits, and a Node.js
// candidate that hangs. Every run must end, hold bounded output and leave no
// process of its own behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "manager/manager_runner.h"
#include "manager/node_discovery.h"
#include "manager_test_support.h"
#include "platform/process.h"

namespace rdk::manager {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::StartsWith;

// Gone, or a zombie that only waits for its new parent to reap it.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z';
}

// A SIGKILL takes effect a moment after it is sent: wait for that, within bounds.
bool ends_soon(pid_t pid) {
  for (int i = 0; i < 500 && !process_gone(pid); ++i) std::this_thread::sleep_for(10ms);
  return process_gone(pid);
}

std::vector<pid_t> pids_in(const fs::path& file) {
  std::istringstream text(test::read_file(file));
  std::vector<pid_t> pids;
  for (pid_t pid; text >> pid;) pids.push_back(pid);
  return pids;
}

class HostileManager : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(test::node22())) << "run scripts/setup.sh to install Node.js 22"; }
  void TearDown() override {
    for (pid_t pid : pids_in(pid_file_)) ::kill(pid, SIGKILL);
  }

  test::TempHome home_;
  test::ResourceDir resources_;
  fs::path pid_file_ = home_.path() / "pids";
  WorkbenchManager manager_{platform()};
};

// The manager exits at once but its detached child keeps stdout and stderr open:
// the run ends with the manager, while the child lives on.
TEST_F(HostileManager, BackgroundChildOnTheOutputPipesDoesNotHoldTheRun) {
  resources_.install_script(R"js(
    const { spawn } = require("child_process");
    const child = spawn(process.execPath, ["-e", "setInterval(() => {}, 1000)"],
                        { stdio: ["ignore", "inherit", "inherit"], detached: true });
    require("fs").writeFileSync(")js" + pid_file_.string() + R"js(", String(child.pid));
    child.unref();
    console.log('{"ok": true}');)js");
  Result<Json> reply = manager_.run({"stop"});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), Json({{"ok", true}}));
  const std::vector<pid_t> pids = pids_in(pid_file_);
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_FALSE(process_gone(pids[0])) << "the run waited for the background child";
}

TEST_F(HostileManager, EndlessOutputIsCutAtTheDeadlineWithTheTimeoutInTheText) {
  resources_.install_script(R"(
    const chunk = "x".repeat(64 * 1024);
    for (;;) process.stdout.write(chunk);)");
  Result<Json> reply = manager_.run({"status"}, 1s);
  ASSERT_FALSE(reply);
  EXPECT_THAT(reply.error(), StartsWith("roamdesk-ui-manager 输出异常（退出码 超时被结束）。stdout：…xxxx"));
  EXPECT_THAT(reply.error(), testing::EndsWith("；stderr："));
}

// A reply line on stdout does not rescue a run that had to be ended.
TEST_F(HostileManager, ManagerThatNeverExitsIsEndedWithItsChildren) {
  resources_.install_script(R"js(
    const { spawn } = require("child_process");
    const child = spawn(process.execPath, ["-e", "setInterval(() => {}, 1000)"], { stdio: "ignore" });
    require("fs").writeFileSync(")js" + pid_file_.string() + R"js(", process.pid + " " + child.pid);
    console.log('{"ok": true}');
    setInterval(() => {}, 1000);)js");
  Result<Json> reply = manager_.run({"status"}, 3s);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "roamdesk-ui-manager 输出异常（退出码 超时被结束）。stdout：{\"ok\": true}；stderr：");
  const std::vector<pid_t> pids = pids_in(pid_file_);
  ASSERT_EQ(pids.size(), 2u) << "the manager did not start in time";
  for (pid_t pid : pids) EXPECT_TRUE(ends_soon(pid)) << pid;
}

TEST(HostileNode, HungVersionQueryCountsAsUnreadableAndIsEnded) {
  const fs::path dir = test::make_temp_dir("rdk-nodes-");
  const fs::path node = dir / "node", pids = dir / "pids";
  test::write_executable(node, "#!/bin/sh\necho $$ > '" + pids.string() + "'\nsleep 600 &\necho $! >> '" +
                                   pids.string() + "'\nwait\n");
  EXPECT_EQ(node_major(node, 500ms), std::nullopt);
  const std::vector<pid_t> started = pids_in(pids);
  ASSERT_EQ(started.size(), 2u);
  for (pid_t pid : started) EXPECT_TRUE(ends_soon(pid)) << pid;
  fs::remove_all(dir);
}

// The deadline is for a program that hangs: one that exits in time ends the run,
// and what it leaves running in its group on purpose lives on past the deadline.
TEST(RunProcess, GroupMemberLeftByAProgramThatExitedInTimeOutlivesTheDeadline) {
  constexpr auto kDeadline = 200ms;
  const auto started = std::chrono::steady_clock::now();
  auto exit = run_process({"/bin/sh", {"-c", "sleep 600 >/dev/null 2>&1 & echo $!"}, std::nullopt, kDeadline});
  ASSERT_TRUE(exit) << exit.error();
  EXPECT_TRUE(exit.value().success());
  EXPECT_FALSE(exit.value().timed_out);
  const pid_t member = std::stoi(exit.value().out);
  EXPECT_NE(::getpgid(member), ::getpgid(0)) << "the member is not in the run's group";
  std::this_thread::sleep_until(started + kDeadline + 500ms);
  EXPECT_FALSE(process_gone(member)) << "the member was ended";
  ::kill(member, SIGKILL);
}

TEST(RunProcess, KeepsTheLastBytesOfOutputBeyondTheCap) {
  const std::string size = std::to_string(3 * kMaxCapturedBytes);
  auto exit = run_process({"/bin/sh", {"-c", "head -c " + size + " /dev/zero | tr '\\0' x; printf END; exit 7"}, std::nullopt});
  ASSERT_TRUE(exit) << exit.error();
  EXPECT_EQ(exit.value().code, 7);
  EXPECT_FALSE(exit.value().timed_out);
  EXPECT_EQ(exit.value().out.size(), kMaxCapturedBytes);
  EXPECT_THAT(exit.value().out, testing::EndsWith("xxxEND"));
}

}  // namespace
}  // namespace rdk::manager
