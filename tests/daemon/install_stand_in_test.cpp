// The install-script stand-in as pkexec runs it: as root, for an unprivileged
// user (nobody) whose home holds links and a process id planted by that user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/loopback_listener.h"
#include "platform/process.h"
#include "support/loopback_listener.h"
#include "support/temp_home.h"

namespace rdk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

uid_t process_owner(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Uid:")) return static_cast<uid_t>(std::stoul(line.substr(4)));
  }
  return static_cast<uid_t>(-1);
}

// A root-owned process and a root-owned file outside the user's reach, and the
// user's home with the daemon folder the user may fill as they like.
class InstallStandIn : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the script as pkexec does";
    fs::create_directories(daemon_dir_);
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chown(home_.c_str(), kNobody, kNobody), 0);
    write_file(victim_file_, "root's own bytes");
    GError* error = nullptr;
    victim_process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "sleep", "600", nullptr);
    ASSERT_TRUE(victim_process_) << error->message;
  }
  void TearDown() override {
    if (auto pid = daemon_pid()) {
      ::kill(*pid, SIGTERM);
      for (int i = 0; i < 500 && ::kill(*pid, 0) == 0; ++i) std::this_thread::sleep_for(10ms);
    }
    if (victim_process_) {
      g_subprocess_force_exit(victim_process_);
      g_subprocess_wait(victim_process_, nullptr, nullptr);
      g_object_unref(victim_process_);
    }
    fs::remove_all(home_);
    fs::remove_all(root_only_);
  }

  // Plants a file the user owns, as the user could have.
  void plant(const fs::path& path, const std::string& bytes) {
    write_file(path, bytes);
    ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
  }
  void plant_link(const fs::path& link, const fs::path& target) {
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  }

  Result<ProcessExit> install() {
    std::vector<std::string> env = current_environment();
    env = environment_with(std::move(env), "PKEXEC_UID", std::to_string(kNobody));
    env = environment_with(std::move(env), "RDK_INSTALL_HOME", home_.string());
    env = environment_with(std::move(env), "RDK_DAEMON_PORT", std::to_string(port_));
    const fs::path script = fs::path(RDK_DAEMON_STAND_IN).parent_path() / "install-daemon.sh";
    return run_process({"/bin/bash", {script.string(), script.parent_path().string()}, env});
  }

  std::optional<pid_t> daemon_pid() const {
    std::ifstream file(daemon_dir_ / "daemon.pid");
    pid_t pid = 0;
    if (fs::is_symlink(daemon_dir_ / "daemon.pid") || !(file >> pid)) return std::nullopt;
    return pid;
  }

  fs::path home_ = make_temp_dir("rdk-install-home-");
  fs::path daemon_dir_ = home_ / ".roamdesk" / "v2" / "daemon";
  fs::path root_only_ = make_temp_dir("rdk-root-only-");
  fs::path victim_file_ = root_only_ / "owned-by-root";
  GSubprocess* victim_process_ = nullptr;
  uint16_t port_ = closed_port();
};

// A log path linked to a root-owned file and a process id of a root process: the
// script runs as the user, so the link cannot reach the file and the kill cannot
// reach the process; the daemon starts as the user.
TEST_F(InstallStandIn, RunsAsTheUserWhoseHomeHoldsPlantedLinksAndIds) {
  plant_link(daemon_dir_ / "daemon.log", victim_file_);
  plant(daemon_dir_ / "daemon.pid", g_subprocess_get_identifier(victim_process_));

  auto exit = install();
  ASSERT_TRUE(exit) << exit.error();
  ASSERT_TRUE(exit.value().success()) << exit.value().err;
  EXPECT_EQ(read_file(victim_file_), "root's own bytes");
  EXPECT_EQ(::kill(std::stoi(g_subprocess_get_identifier(victim_process_)), 0), 0) << "the root process was killed";

  const auto pid = daemon_pid();
  ASSERT_TRUE(pid);
  EXPECT_EQ(process_owner(*pid), kNobody);
  EXPECT_EQ(loopback_listener_owners(port_), std::vector<uid_t>{kNobody});
  EXPECT_EQ(fs::status(home_ / ".roamdesk" / "v2" / "api-token").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The whole daemon folder linked into a root-only folder: the user cannot write
// there, so the install fails and nothing lands in it.
TEST_F(InstallStandIn, DaemonFolderLinkedIntoARootFolderIsNotWritten) {
  fs::remove_all(daemon_dir_);
  plant_link(daemon_dir_, root_only_);
  auto exit = install();
  ASSERT_TRUE(exit) << exit.error();
  EXPECT_FALSE(exit.value().success());
  EXPECT_FALSE(fs::exists(root_only_ / "roamdesk-daemon.js"));
  EXPECT_FALSE(fs::exists(root_only_ / "daemon.log"));
}

}  // namespace
}  // namespace rdk::test
