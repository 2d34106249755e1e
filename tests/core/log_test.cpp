#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/log.h"
#include "core/log_file.h"
#include "core/redaction.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// A fresh folder for one test, removed afterwards (made writable first).
struct TempFolder {
  fs::path path = test::make_temp_dir("rdk-log-");
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(LogFile, AppendsLinesInOrderToAPrivateFile) {
  TempFolder temp;
  const fs::path folder = temp.path / "state" / "roamdesk";
  LogFile file(folder);
  file.append("one");
  file.append("two");
  ASSERT_TRUE(file.flush(5s));
  EXPECT_EQ(test::read_file(folder / "roamdesk.log"), "one\ntwo\n");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "roamdesk.log"), 0600u);
}

TEST(LogFile, RotatesKeepingTwoOldFiles) {
  TempFolder temp;
  LogFile file(temp.path, 100);
  const std::string line(60, 'x');
  for (int i = 0; i < 10; ++i) {
    file.append(line + std::to_string(i));
    ASSERT_TRUE(file.flush(5s));
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path)) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, testing::UnorderedElementsAre("roamdesk.log", "roamdesk.log.1", "roamdesk.log.2"));
  EXPECT_THAT(test::read_file(temp.path / "roamdesk.log"), HasSubstr(line + "9"));
  EXPECT_THAT(test::read_file(temp.path / "roamdesk.log.1"), HasSubstr(line + "7"));
  for (const char* name : {"roamdesk.log", "roamdesk.log.1", "roamdesk.log.2"}) {
    EXPECT_LE(fs::file_size(temp.path / name), 2 * (line.size() + 2)) << name;
  }
}

TEST(LogFile, AFolderItCannotWriteCostsOnlyTheLines) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder temp;
  fs::permissions(temp.path, fs::perms::owner_read | fs::perms::owner_exec);
  LogFile file(temp.path / "roamdesk");
  file.append("lost");
  EXPECT_TRUE(file.flush(5s));
  EXPECT_FALSE(fs::exists(temp.path / "roamdesk"));
}

TEST(LogFile, AFileItCannotOpenCostsOnlyTheLines) {
  TempFolder temp;
  fs::create_directories(temp.path / "roamdesk.log");  // a folder where the file should be
  LogFile file(temp.path);
  file.append("lost");
  EXPECT_TRUE(file.flush(5s));
  EXPECT_TRUE(fs::is_directory(temp.path / "roamdesk.log"));
}

TEST(Log, WritesOneLinePerEventWithTimeLevelAndSubsystem) {
  TempFolder temp;
  log::start({.folder = temp.path, .verbose = false});
  log::info("daemon", "found at 127.0.0.1:19527");
  log::warning("manager", "status failed:\nline two");
  log::debug("daemon", "probe detail");  // quiet by default
  log::flush(5s);
  const std::string text = test::read_file(temp.path / "roamdesk.log");
  EXPECT_THAT(text, testing::MatchesRegex(
                        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+[+-][0-9]{2}:[0-9]{2} INFO daemon: found at 127.0.0.1:19527\n"
                        "[0-9T:.+-]+ WARN manager: status failed:\\\\nline two\n"));
}

TEST(Log, VerboseKeepsDebugLinesAndShowsThemOnStderr) {
  TempFolder temp;
  log::start({.folder = temp.path, .verbose = true});
  testing::internal::CaptureStderr();
  log::debug("daemon", "probe detail");
  const std::string err = testing::internal::GetCapturedStderr();
  log::flush(5s);
  EXPECT_THAT(test::read_file(temp.path / "roamdesk.log"), HasSubstr("DEBUG daemon: probe detail"));
  EXPECT_THAT(err, HasSubstr("daemon: probe detail"));
}

TEST(Log, APollWritesOnlyItsChanges) {
  TempFolder temp;
  log::start({.folder = temp.path, .verbose = false});
  for (const char* outcome : {"failed: refused", "failed: refused", "ok", "ok", "failed: refused"}) {
    log::on_change(log::Level::Warning, "command", "daemon_status", outcome, "2 ms");
  }
  log::flush(5s);
  const std::string text = test::read_file(temp.path / "roamdesk.log");
  EXPECT_THAT(text, testing::MatchesRegex("[^\n]* WARN command: daemon_status: failed: refused \\(2 ms\\)\n"
                                          "[^\n]* WARN command: daemon_status: ok \\(2 ms\\)\n"
                                          "[^\n]* WARN command: daemon_status: failed: refused \\(2 ms\\)\n"));
}

// The same message reaches the file and GLib's writer (here stderr, in the
// journal's place): neither may hold a secret.
TEST(Log, NoSecretReachesTheFileOrGlib) {
  TempFolder temp;
  log::start({.folder = temp.path, .verbose = true});
  const std::string daemon_token = "dmn-tok-6f1c2a9e";
  const std::string account_token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln";
  const std::string ticket = "auto-login-ticket-77";
  const std::string first_password = "FirstPw-2026";
  remember_secret(daemon_token);
  testing::internal::CaptureStderr();
  log::info("daemon", "token " + daemon_token + " accepted");
  log::info("account", "bound with " + account_token);
  log::warning("console", "open http://localhost:3001/api/auth/auto?ticket=" + ticket);
  log::error("manager", R"(stdout: {"ok":true,"adminPassword":")" + first_password + "\"}");
  const std::string err = testing::internal::GetCapturedStderr();
  log::flush(5s);
  const std::string file = test::read_file(temp.path / "roamdesk.log");
  for (const std::string& secret : {daemon_token, account_token, ticket, first_password}) {
    EXPECT_THAT(file, Not(HasSubstr(secret)));
    EXPECT_THAT(err, Not(HasSubstr(secret)));
  }
  EXPECT_THAT(file, HasSubstr("token <token: 16 chars> accepted"));
}

}  // namespace
}  // namespace rdk
