#include "daemon/install_daemon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_home.h"

namespace rdk::test {
namespace {

namespace fs = std::filesystem;

// A resource directory (with awkward characters in its name) and a pkexec of
// our own first on PATH, which logs its arguments and then behaves as told.
class InstallDaemon : public testing::Test {
 protected:
  InstallDaemon()
      : root_(make_temp_dir()),
        resources_(root_ / R"(Res 'q' "dq" \bs)"),
        bin_(root_ / "bin"),
        resource_env_("ROAMDESK_RESOURCE_DIR", resources_.string()),
        path_env_("PATH", bin_.string() + ":" + std::getenv("PATH")) {
    fs::create_directories(resources_);
    use_pkexec(R"(exec "$@")");
  }
  ~InstallDaemon() override { fs::remove_all(root_); }

  void use_pkexec(const std::string& then) {
    const fs::path pkexec = bin_ / "pkexec";
    write_file(pkexec, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (root_ / "pkexec-args").string() + "'\n" + then + "\n");
    fs::permissions(pkexec, fs::perms::owner_all);
  }
  void use_script(const std::string& body) { write_file(resources_ / "install-daemon.sh", body); }
  std::string pkexec_args() const { return read_file(root_ / "pkexec-args"); }

  fs::path root_, resources_, bin_;
  ScopedEnv resource_env_, path_env_;
};

TEST_F(InstallDaemon, RunsTheScriptAsRootWithTheResourceDirectory) {
  use_script("printf '%s' \"$1\" > \"$1/argument\"\n");
  auto reply = install_daemon(platform());
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), Json::parse(R"({"ok": true})"));
  const std::string args = pkexec_args();
  EXPECT_THAT(args, testing::StartsWith("/bin/bash\n-c\n"));
  EXPECT_THAT(args, testing::EndsWith("\n" + (resources_ / "install-daemon.sh").string() + "\n" +
                                      resources_.string() + "\n"));
  EXPECT_EQ(read_file(resources_ / "argument"), resources_.string());
}

struct FailureCase {
  const char* name;
  const char* script;
  std::string text;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class InstallFailures : public InstallDaemon, public testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailures, GiveTheInstallFailedText) {
  use_script(GetParam().script);
  auto reply = install_daemon(platform());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), GetParam().text);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallFailures,
    testing::Values(
        FailureCase{"BothStreams", "echo ' out ' ; echo '  launchctl failed ' >&2; exit 3",
                    "安装失败：launchctl failed（out）"},
        FailureCase{"OnlyStandardError", "echo 'no space left' >&2; exit 1", "安装失败：no space left"},
        FailureCase{"OnlyStandardOutput", "echo 'step 1 ok'; echo 'step 2 failed'; exit 1",
                    "安装失败：（step 1 ok\nstep 2 failed）"},
        FailureCase{"LongOutputCutAtCharacters", "printf '\\n'; for i in $(seq 400); do printf '装'; done; exit 1",
                    "安装失败：（" + repeat("装", 300) + "）"},
        FailureCase{"InvalidBytesReplaced", "printf 'bad \\377 byte' >&2; exit 1", "安装失败：bad \uFFFD byte"},
        FailureCase{"KilledBySignal", "echo dying >&2; kill -9 $$", "安装失败：dying"},
        // The script's own 126 and 127 are failures with its text, not pkexec's dismissed dialog.
        FailureCase{"ScriptExits126", "echo 'cannot run the daemon' >&2; exit 126", "安装失败：cannot run the daemon"},
        FailureCase{"ScriptExits127", "echo 'Not authorized: no systemd' >&2; exit 127",
                    "安装失败：Not authorized: no systemd"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(InstallDaemon, DismissedOrRefusedAuthenticationIsACancel) {
  use_script("exit 0");
  use_pkexec("echo 'Error executing command as another user: Request dismissed' >&2; exit 126");
  EXPECT_EQ(install_daemon(platform()).error(), "已取消安装");
  use_pkexec("echo 'Error executing command as another user: Not authorized' >&2; exit 127");
  EXPECT_EQ(install_daemon(platform()).error(), "已取消安装");
  use_pkexec("echo 'Error executing command as another user: No authentication agent found.' >&2; exit 127");
  EXPECT_EQ(install_daemon(platform()).error(),
            "安装失败：Error executing command as another user: No authentication agent found.");
}

TEST_F(InstallDaemon, MissingScriptRunsNothing) {
  fs::create_directories(resources_ / "install-daemon.sh");  // a directory is not a script either
  EXPECT_EQ(install_daemon(platform()).error(), "安装脚本缺失（App 包不完整，请重新安装 Roamdesk）");
  EXPECT_FALSE(fs::exists(root_ / "pkexec-args"));
}

TEST_F(InstallDaemon, AuthorisationToolMissing) {
  use_script("exit 0");
  ScopedEnv no_tools("PATH", (root_ / "empty").string());
  EXPECT_THAT(install_daemon(platform()).error(), testing::StartsWith("无法调起管理员授权："));
}

TEST(InstallDaemonWithoutResources, SaysSo) {
  ScopedEnv unset("ROAMDESK_RESOURCE_DIR", std::nullopt);  // the test program has no bundled resources
  EXPECT_EQ(install_daemon(platform()).error(), "无法确定 App 的资源目录");
}

}  // namespace
}  // namespace rdk::test
