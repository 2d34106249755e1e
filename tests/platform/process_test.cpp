// Children a run must not hold on to: a grandchild writing after the run ended,
// and a program handed off without waiting, which must still be reaped.
#include "platform/process.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <thread>

#include "support/temp_home.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool becomes_true(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Children of this process that have ended and were not reaped.
int zombie_children() {
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(name_end + 2)) >> state >> parent;
    if (parent == ::getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

class ChildProcesses : public testing::Test {
 protected:
  ~ChildProcesses() override { fs::remove_all(dir_); }
  fs::path dir_ = test::make_temp_dir("rdk-process-");
  fs::path marker_ = dir_ / "marker";
};

// With captured output the pipes close shortly after the exit, and a late write
// there would kill the grandchild (a browser an opener started, say).
TEST_F(ChildProcesses, SharedStreamsOutliveTheRun) {
  const auto exit = run_process({.program = "/bin/sh",
                                 .args = {"-c", "(sleep 0.5; echo >&2 && touch \"$0\") & exit 0", marker_.string()},
                                 .env = std::nullopt,
                                 .share_streams = true});
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit.value().success());
  EXPECT_EQ(exit.value().err, "");
  EXPECT_TRUE(becomes_true([&] { return fs::exists(marker_); }));
}

TEST_F(ChildProcesses, HandedOffProgramRunsOnItsOwnAndIsReaped) {
  const fs::path gate = dir_ / "gate";
  // Waits for the gate (a minute at most, so a failed test leaves nothing running).
  const std::string script = "for i in $(seq 6000); do [ -e \"$0\" ] && break; sleep 0.01; done; echo \"$1\" > \"$2\"";
  ASSERT_TRUE(start_process("/bin/sh", {"-c", script, gate.string(), "handed off", marker_.string()}));
  // Returned while the program still waits for the gate.
  EXPECT_FALSE(fs::exists(marker_));
  test::write_file(gate, "");
  EXPECT_TRUE(becomes_true([&] { return test::read_file(marker_) == "handed off\n"; }));
  // The app's main loop reaps it; here the test stands in for that loop.
  EXPECT_TRUE(becomes_true([] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return zombie_children() == 0;
  }));

  const Status missing = start_process((dir_ / "no-such-program").string(), {});
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace rdk
