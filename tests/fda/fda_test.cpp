#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "core/command_surface.h"
#include "fda/fda.h"
#include "manager/manager_test_support.h"
#include "platform/process.h"
#include "platform/url_opener.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;
using Outcome = ReadAttempt::Outcome;

const std::string kSystemDb = "/Library/Application Support/com.apple.TCC/TCC.db";
const std::string kUserDb = "/Users/me" + kSystemDb;

TEST(TccDatabasePaths, PerUserThenSystemWithAnUnsetOrInvalidHomeCountingAsEmpty) {
  EXPECT_EQ(tcc_database_paths("/Users/me"), (std::vector<std::string>{kUserDb, kSystemDb}));
  EXPECT_EQ(tcc_database_paths(nullptr), (std::vector<std::string>{kSystemDb, kSystemDb}));
  EXPECT_EQ(tcc_database_paths("/Users/\xff"), (std::vector<std::string>{kSystemDb, kSystemDb}));
}

std::string probe_json(const char* fda, const std::string& detail) {
  return Json({{"fda", fda}, {"detail", detail}}).dump();
}

struct ProbeCase {
  const char* name;
  const char* home;
  std::map<std::string, ReadAttempt> attempts;  // by path; a path not listed reads fine
  std::vector<std::string> tried;
  std::string result;
};

class TccProbe : public testing::TestWithParam<ProbeCase> {};

// The open call goes through the seam: as root, no real file refuses an open with
// error number 1.
TEST_P(TccProbe, ClassifiesEachOutcome) {
  const ProbeCase& c = GetParam();
  std::vector<std::string> tried;
  Json result = probe_tcc_databases(c.home, [&](const std::string& path) {
    tried.push_back(path);
    auto it = c.attempts.find(path);
    return it == c.attempts.end() ? ReadAttempt{} : it->second;
  });
  EXPECT_EQ(result.dump(), c.result);
  EXPECT_EQ(tried, c.tried);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TccProbe,
    testing::Values(
        ProbeCase{"WithoutPermission", "/Users/me", {{kUserDb, {Outcome::OpenFailed, EPERM}}}, {kUserDb},
                  probe_json("denied", kUserDb + "（errno 1）")},
        ProbeCase{"WithPermission", "/Users/me", {}, {kUserDb}, probe_json("ok", "可读 " + kUserDb)},
        ProbeCase{"UserMissingSystemRefused",
                  "/Users/me",
                  {{kUserDb, {Outcome::OpenFailed, ENOENT}}, {kSystemDb, {Outcome::OpenFailed, EACCES}}},
                  {kUserDb, kSystemDb},
                  probe_json("denied", kSystemDb + "（errno 13）")},
        ProbeCase{"BothMissing",
                  "/Users/me",
                  {{kUserDb, {Outcome::OpenFailed, ENOENT}}, {kSystemDb, {Outcome::OpenFailed, ENOENT}}},
                  {kUserDb, kSystemDb},
                  probe_json("unknown", "open " + kSystemDb + ": No such file or directory (os error 2)")},
        ProbeCase{"RefusedReadsAreNotDenials",
                  "/Users/me",
                  {{kUserDb, {Outcome::ReadFailed, EPERM}}, {kSystemDb, {Outcome::ReadFailed, EPERM}}},
                  {kUserDb, kSystemDb},
                  probe_json("unknown", "read " + kSystemDb + ": Operation not permitted (os error 1)")},
        ProbeCase{"HomeUnset",
                  nullptr,
                  {{kSystemDb, {Outcome::OpenFailed, ENOENT}}},
                  {kSystemDb, kSystemDb},
                  probe_json("unknown", "open " + kSystemDb + ": No such file or directory (os error 2)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeReadable, NoPathLeavesNoCandidate) {
  EXPECT_EQ(probe_readable({}, read_file_once), Json({{"fda", "unknown"}, {"detail", "no_candidate"}}));
}

class RealFiles : public testing::Test {
 protected:
  RealFiles() { fs::permissions(dir_, fs::perms(0755)); }
  ~RealFiles() override { fs::remove_all(dir_); }

  // Runs the probe in a child that is not root, so permission bits count.
  static Json probe_as_user(const std::vector<std::string>& args) {
    auto exit = run_process({RDK_TEST_FDA_PROBE, args, std::nullopt});
    EXPECT_TRUE(exit && exit.value().success()) << (exit ? exit.value().err : exit.error());
    return exit ? Json::parse(exit.value().out) : Json();
  }
  // Refused to anyone but root: no permission bits at all.
  std::string refused(const std::string& name) const {
    const fs::path path = dir_ / name;
    test::write_file(path, "SQLite format 3");
    fs::permissions(path, fs::perms::none);
    return path.string();
  }

  fs::path dir_ = test::make_temp_dir("rdk-fda-");
};

TEST_F(RealFiles, EmptyFilesReadAndFoldersDoNot) {
  const std::string empty = (dir_ / "TCC.db").string();
  test::write_file(empty, "");
  EXPECT_EQ(probe_readable({empty}, read_file_once), Json({{"fda", "ok"}, {"detail", "可读 " + empty}}));
  const std::string missing = (dir_ / "missing.db").string();
  const std::string folder = dir_.string();
  EXPECT_EQ(probe_readable({missing, folder}, read_file_once),
            Json({{"fda", "unknown"}, {"detail", "read " + folder + ": Is a directory (os error 21)"}}));
  EXPECT_EQ(probe_readable({folder, missing}, read_file_once),
            Json({{"fda", "unknown"}, {"detail", "open " + missing + ": No such file or directory (os error 2)"}}));
}

TEST_F(RealFiles, RefusedOpenIsDeniedForAnUnprivilegedProcess) {
  const std::string user_db = refused("user.db");
  const std::string system_db = refused("system.db");
  const std::string missing = (dir_ / "missing.db").string();
  EXPECT_EQ(probe_as_user({"files", user_db, system_db}),
            Json({{"fda", "denied"}, {"detail", user_db + "（errno 13）"}}));
  EXPECT_EQ(probe_as_user({"files", missing, system_db}),
            Json({{"fda", "denied"}, {"detail", system_db + "（errno 13）"}}));
}

// Linux has no permission gate: the home directory decides.
TEST_F(RealFiles, LinuxProbeReadsTheHomeDirectory) {
  test::ScopedEnv home("HOME", dir_.string());
  EXPECT_EQ(probe_as_user({"platform"}), Json({{"fda", "ok"}, {"detail", "可读 " + dir_.string()}}));
  fs::permissions(dir_, fs::perms::none);
  EXPECT_EQ(probe_as_user({"platform"}), Json({{"fda", "denied"}, {"detail", dir_.string() + "（errno 13）"}}));
  fs::permissions(dir_, fs::perms(0755));
  test::ScopedEnv missing("HOME", (dir_ / "gone").string());
  EXPECT_EQ(probe_as_user({"platform"}),
            Json({{"fda", "unknown"},
                  {"detail", "open " + (dir_ / "gone").string() + ": No such file or directory (os error 2)"}}));
}

// Fake opener programs on PATH that note their argument and exit with a status.
class FakeOpeners : public testing::TestWithParam<const char*> {
 protected:
  void opener_exits(int status) {
    test::write_executable(bin_ / GetParam(), "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen_.string() + "'\nexit " +
                                                  std::to_string(status) + "\n");
  }
  fs::path dir_ = test::make_temp_dir("rdk-opener-");
  fs::path bin_ = dir_ / "bin";
  fs::path seen_ = dir_ / "seen-url";
  test::ScopedEnv path_{"PATH", bin_.string()};
  ~FakeOpeners() override { fs::remove_all(dir_); }
};

TEST_P(FakeOpeners, OpenFdaSettingsReportsTheOpenersVerdict) {
  const std::string opener = GetParam();
  const Result<Json> missing = open_fda_settings(opener);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("无法调起系统设置：")) << missing.error();
  EXPECT_GT(missing.error().size(), std::string("无法调起系统设置：").size());

  opener_exits(1);
  EXPECT_EQ(open_fda_settings(opener).error(), "打开系统设置失败，请手动前往：系统设置 → 隐私与安全性 → 完全磁盘访问");

  opener_exits(0);
  EXPECT_EQ(open_fda_settings(opener).value(), Json({{"ok", true}}));
  EXPECT_EQ(test::read_file(seen_), "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

INSTANTIATE_TEST_SUITE_P(MacAndLinux, FakeOpeners, testing::Values("open", "xdg-open"),
                         [](const auto& info) { return info.index == 0 ? "Open" : "XdgOpen"; });

class LinuxOpener : public FakeOpeners {};

TEST_P(LinuxOpener, OpenUrlHandsTheUrlOverWithoutWaiting) {
  EXPECT_FALSE(open_url("https://roamdesk.io/"));
  opener_exits(0);
  ASSERT_TRUE(open_url("https://roamdesk.io/"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (test::read_file(seen_).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(test::read_file(seen_), "https://roamdesk.io/");
}

TEST_P(LinuxOpener, CommandsUseThisPlatformsProbeAndOpener) {
  test::TempHome home;
  opener_exits(0);
  test::ThreadUiExecutor ui;
  CommandSurface surface(ui);
  plug_fda_commands(surface);
  auto call = [&](const char* name) {
    std::promise<Result<Json>> reply;
    ui.post([&] { surface.dispatch(name, Json::object(), [&](Result<Json> r) { reply.set_value(std::move(r)); }); });
    Result<Json> r = reply.get_future().get();
    return r ? r.value() : Json(r.error());
  };
  EXPECT_EQ(call("probe_full_disk_access"), Json({{"fda", "ok"}, {"detail", "可读 " + home.path().string()}}));
  EXPECT_EQ(call("open_fda_settings"), Json({{"ok", true}}));
}

INSTANTIATE_TEST_SUITE_P(Linux, LinuxOpener, testing::Values("xdg-open"));

}  // namespace
}  // namespace rdk
