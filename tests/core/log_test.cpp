#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/log.h"
#include "core/log_file.h"
#include "core/redaction.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ElementsAre;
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
  EXPECT_EQ(file.unused_because(), std::nullopt);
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

constexpr uid_t kOtherUser = 65533;

void make_owned(const fs::path& path, mode_t mode, uid_t owner) {
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The log folder as the app makes it.
fs::path private_folder(const fs::path& temp) {
  fs::create_directory(temp / "roamdesk");
  fs::permissions(temp / "roamdesk", fs::perms::owner_all);
  return temp / "roamdesk";
}

// What another user (or an older, careless run) left where the log goes, in a
// temporary folder that also holds "outside/keep.txt"; the log folder is "roamdesk".
struct Planted {
  const char* what;
  std::function<void(const fs::path& temp)> plant;
  const char* refused;  // the path the reason names, relative to the temporary folder
};

const Planted kPlanted[] = {
    {"another user's folder",
     [](const fs::path& t) {
       fs::create_directory(t / "roamdesk");
       test::write_file(t / "roamdesk/roamdesk.log", "");
       make_owned(t / "roamdesk/roamdesk.log", 0666, kOtherUser);
       make_owned(t / "roamdesk", 0777, kOtherUser);
     },
     "roamdesk is owned by uid 65533"},
    {"a folder others may write", [](const fs::path& t) { make_owned(private_folder(t), 0777, ::geteuid()); },
     "roamdesk is writable by others (mode 0777)"},
    {"a link to a folder", [](const fs::path& t) { fs::create_directory_symlink(t / "outside", t / "roamdesk"); },
     "roamdesk is a link"},
    {"a dangling link", [](const fs::path& t) { fs::create_symlink(t / "absent", t / "roamdesk"); },
     "roamdesk is a link"},
    {"a FIFO as the folder", [](const fs::path& t) { ::mkfifo((t / "roamdesk").c_str(), 0666); },
     "roamdesk is not a folder"},
    {"another user's file",
     [](const fs::path& t) {
       test::write_file(private_folder(t) / "roamdesk.log", "");
       make_owned(t / "roamdesk/roamdesk.log", 0666, kOtherUser);
     },
     "roamdesk/roamdesk.log is owned by uid 65533"},
    {"a link to a file",
     [](const fs::path& t) {
       fs::create_symlink(t / "outside/keep.txt", private_folder(t) / "roamdesk.log");
     },
     "roamdesk/roamdesk.log is a link"},
    {"a link to a folder as the file",
     [](const fs::path& t) {
       fs::create_directory_symlink(t / "outside", private_folder(t) / "roamdesk.log");
     },
     "roamdesk/roamdesk.log is a link"},
    {"a dangling link as the file",
     [](const fs::path& t) {
       fs::create_symlink(t / "outside/absent", private_folder(t) / "roamdesk.log");
     },
     "roamdesk/roamdesk.log is a link"},
    {"a FIFO as the file",
     [](const fs::path& t) {
       ::mkfifo((private_folder(t) / "roamdesk.log").c_str(), 0600);
     },
     "roamdesk/roamdesk.log is not a regular file"},
    {"a second name of another file",
     [](const fs::path& t) {
       fs::create_hard_link(t / "outside/keep.txt", private_folder(t) / "roamdesk.log");
     },
     "roamdesk/roamdesk.log has other names (hard links)"},
};

// Nothing there is written, followed, moved or changed in mode; the writer
// says why once and keeps saying so when asked.
TEST(LogFile, UsesOnlyAFolderAndFileOfThisUsersAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave files of another user";
  for (const Planted& c : kPlanted) {
    TempFolder temp;
    test::write_file(temp.path / "outside/keep.txt", "keep");
    c.plant(temp.path);
    const auto before = test::tree_snapshot(temp.path);
    std::vector<std::string> told;
    {
      LogFile file(temp.path / "roamdesk", LogFile::kDefaultMaxBytes, [&](const std::string& why) { told.push_back(why); });
      for (const char* line : {"one", "two"}) {
        file.append(line);
        ASSERT_TRUE(file.flush(5s)) << c.what;
      }
      EXPECT_EQ(file.unused_because(), (temp.path / c.refused).string()) << c.what;
    }
    EXPECT_EQ(test::tree_snapshot(temp.path), before) << c.what;
    EXPECT_THAT(told, ElementsAre(HasSubstr(c.refused))) << c.what;
  }
}

// A numbered file that is not the user's plain file stays where it is: the
// newer file takes its name, and nothing moves through a link.
TEST(LogFile, RotationMovesOnlyFilesThatPassTheCheck) {
  TempFolder temp;
  TempFolder outside;
  test::write_file(outside.path / "keep.txt", "keep");
  fs::create_symlink(outside.path / "keep.txt", temp.path / "roamdesk.log.1");
  LogFile file(temp.path, 100);
  for (int i = 0; i < 3; ++i) {  // the third line finds the file full
    file.append(std::string(60, 'x'));
    ASSERT_TRUE(file.flush(5s));
  }
  EXPECT_FALSE(fs::is_symlink(temp.path / "roamdesk.log.1"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path / "roamdesk.log.2")));
  EXPECT_EQ(test::read_file(outside.path / "keep.txt"), "keep");
  EXPECT_EQ(file.unused_because(), std::nullopt);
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
