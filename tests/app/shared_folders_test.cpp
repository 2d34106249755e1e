// The app's files where another local user can reach: a world-writable folder
// with the sticky bit, like /tmp, in which the other user got first. The app
// runs as one unprivileged user; what the other left there stays exactly as it
// was, and nothing is written through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <map>

#include "app/run_app.h"
#include "support/tree_snapshot.h"

namespace rdk::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr uid_t kUser = 65534;       // runs the app
constexpr uid_t kOtherUser = 65533;  // was there first

void own(const fs::path& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// What the other user left at `at`, beside the user's notes ("notes.txt") and a
// folder of the other's ("theirs") in the shared folder.
struct Planted {
  const char* what;
  std::function<void(const fs::path& at)> plant;
};

const Planted kPlanted[] = {
    {"a link to the user's notes", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "notes.txt", at); }},
    {"a file of the other user's",
     [](const fs::path& at) {
       write_file(at, "");
       own(at, kOtherUser, 0666);
     }},
    {"a link to a folder", [](const fs::path& at) { fs::create_directory_symlink(at.parent_path() / "theirs", at); }},
    {"a dangling link", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "absent", at); }},
    {"a FIFO",
     [](const fs::path& at) {
       ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
       own(at, kOtherUser, 0666);
     }},
};

class SharedFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    own(root_, 0, 0755);
    fs::create_directory(shared_);
    own(shared_, 0, 01777);
    fs::create_directory(home_);
    own(home_, kUser, 0700);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A shared folder of its own for each case, with the other user's `planted` at `name`.
  fs::path plant(const Planted& planted, const std::string& name) {
    const fs::path folder = shared_ / ("case-" + std::to_string(++cases_));
    fs::create_directory(folder);
    own(folder, 0, 01777);
    write_file(folder / "notes.txt", "the user's notes");
    own(folder / "notes.txt", kUser, 0600);
    fs::create_directory(folder / "theirs");
    own(folder / "theirs", kOtherUser, 0777);
    planted.plant(folder / name);
    if (fs::is_symlink(folder / name)) own(folder / name, kOtherUser, 0);
    return folder;
  }

  ProcessExit diagnostics(const fs::path& archive, const fs::path& state) {
    return run_app_as(kUser, {"--diagnostics", archive.string()}, home_, {"XDG_STATE_HOME=" + state.string()});
  }

  fs::path root_ = make_temp_dir("rdk-two-users-");
  fs::path shared_ = root_ / "shared";
  fs::path home_ = root_ / "home";
  int cases_ = 0;
};

TEST_F(SharedFolder, TheBundleIsNeverWrittenThroughWhatAnotherUserLeftAtItsPath) {
  for (const Planted& planted : kPlanted) {
    const fs::path folder = plant(planted, "bundle.tar.gz");
    const auto before = tree_snapshot(folder);
    const ProcessExit exit = diagnostics(folder / "bundle.tar.gz", home_ / "state");
    EXPECT_EQ(exit.code, 1) << planted.what << ": " << exit.err;
    EXPECT_THAT(exit.err, HasSubstr("无法写入诊断信息：" + (folder / "bundle.tar.gz").string() +
                                    " 已存在，但不是当前用户的普通文件：没有改动它"))
        << planted.what;
    EXPECT_EQ(tree_snapshot(folder), before) << planted.what;
  }
}

// The user's own file there is replaced by the new archive, not written through.
TEST_F(SharedFolder, TheBundleReplacesTheUsersOwnFile) {
  const fs::path folder = plant({"nothing", [](const fs::path&) {}}, "bundle.tar.gz");
  const fs::path archive = folder / "bundle.tar.gz";
  write_file(archive, "old");
  own(archive, kUser, 0644);
  fs::create_hard_link(archive, folder / "second-name");
  const ProcessExit exit = diagnostics(archive, home_ / "state");
  ASSERT_EQ(exit.code, 0) << exit.err;
  EXPECT_EQ(exit.out, archive.string() + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(archive.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kUser);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(read_file(folder / "second-name"), "old");
  auto listed = run_process({"tar", {"-tzf", archive.string()}, std::nullopt});
  ASSERT_TRUE(listed && listed.value().success());
  EXPECT_THAT(listed.value().out, HasSubstr("bundle/summary.txt"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, testing::UnorderedElementsAre("bundle.tar.gz", "second-name", "notes.txt", "theirs"));
}

// A state folder another user made first (or a link or FIFO there) is not used:
// the log goes to stderr only, which says so once, and the bundle's summary names it.
TEST_F(SharedFolder, TheLogIsNeverWrittenWhereAnotherUserCanReach) {
  std::vector<Planted> planted(std::begin(kPlanted), std::end(kPlanted));
  planted.push_back({"a folder and file of the other user's", [](const fs::path& at) {
                       fs::create_directory(at);
                       write_file(at / "roamdesk.log", "");
                       own(at / "roamdesk.log", kOtherUser, 0666);
                       own(at, kOtherUser, 0777);
                     }});
  // Side by side: each run spends its seconds asking for the report.
  struct Run {
    const char* what;
    fs::path state;
    fs::path archive;
    std::map<std::string, std::string> before;
    std::future<ProcessExit> exit;
  };
  std::vector<Run> runs;
  for (const Planted& p : planted) {
    const fs::path state = plant(p, "roamdesk");
    const fs::path archive = home_ / (state.filename().string() + ".tar.gz");
    runs.push_back({p.what, state, archive, tree_snapshot(state),
                    std::async(std::launch::async, [this, archive, state] { return diagnostics(archive, state); })});
  }
  for (Run& run : runs) {
    const char* what = run.what;
    const ProcessExit exit = run.exit.get();
    ASSERT_EQ(exit.code, 0) << what << ": " << exit.err;
    EXPECT_EQ(tree_snapshot(run.state), run.before) << what;
    const std::string refused = (run.state / "roamdesk").string();
    const size_t told = exit.err.find("log file not used: " + refused + " ");
    EXPECT_NE(told, std::string::npos) << what << ": " << exit.err;
    EXPECT_EQ(exit.err.find("log file not used", told + 1), std::string::npos) << what;
    auto summary = run_process({"tar", {"-xzOf", run.archive.string(), "--wildcards", "*/summary.txt"}, std::nullopt});
    ASSERT_TRUE(summary && summary.value().success()) << what;
    EXPECT_THAT(summary.value().out, HasSubstr("Log folder: " + refused + " (not used: " + refused + " ")) << what;
    auto listed = run_process({"tar", {"-tzf", run.archive.string()}, std::nullopt});
    EXPECT_THAT(listed.value().out, Not(HasSubstr("/logs/"))) << what;
  }
}

}  // namespace
}  // namespace rdk::test
