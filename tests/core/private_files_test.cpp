#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/private_files.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path = test::make_temp_dir("rdk-private-");
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

uid_t owner_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_uid;
}

// What may already stand at "app/data" below a temporary folder that also holds
// "outside/", and what opening it as a private folder does.
struct Found {
  const char* what;
  std::function<void(const fs::path& app)> plant;
  const char* refused;  // the reason, or nullptr when the folder is used
  bool needs_root = false;
};

const Found kFound[] = {
    {"nothing: made with its parents", [](const fs::path&) {}, nullptr},
    {"an earlier run's folder readable by all",
     [](const fs::path& app) {
       fs::create_directories(app / "data/LocalStorage");
       test::write_file(app / "data/LocalStorage/store.localstorage", "tokens");
       ::chmod((app / "data").c_str(), 0755);
     },
     nullptr},
    {"a folder others may write",
     [](const fs::path& app) {
       fs::create_directories(app / "data");
       ::chmod((app / "data").c_str(), 0777);
     },
     "is writable by others (mode 0777)"},
    {"a link to a folder of ours",
     [](const fs::path& app) {
       fs::create_directories(app);
       fs::create_directory_symlink(app.parent_path() / "outside", app / "data");
     },
     "is a link"},
    {"a file", [](const fs::path& app) { test::write_file(app / "data", ""); }, "is not a folder"},
    {"another user's folder",
     [](const fs::path& app) {
       fs::create_directories(app / "data");
       ::chmod((app / "data").c_str(), 0755);
       ASSERT_EQ(::chown((app / "data").c_str(), 65534, 65534), 0);
     },
     "is owned by uid 65534", true},
};

// A folder of this user's alone is used and left 0700; anything else is refused
// with the reason, and its mode and owner stay as they were.
TEST(PrivateFolder, UsesOnlyAFolderOfThisUsersAloneAndTightensIt) {
  for (const Found& c : kFound) {
    if (c.needs_root && ::geteuid() != 0) continue;
    TempFolder temp;
    fs::create_directory(temp.path / "outside");
    const fs::path folder = temp.path / "app/data";
    c.plant(folder.parent_path());
    const mode_t mode_before = mode_of(folder);
    const mode_t outside_before = mode_of(temp.path / "outside");
    const uid_t owner_before = owner_of(folder);
    const Result<FileDescriptor> opened = open_private_folder(folder);
    if (!c.refused) {
      ASSERT_TRUE(opened) << c.what << ": " << opened.error();
      EXPECT_EQ(mode_of(folder), 0700u) << c.what;
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << c.what;
      continue;
    }
    ASSERT_FALSE(opened) << c.what;
    EXPECT_EQ(opened.error(), folder.string() + " " + c.refused) << c.what;
    EXPECT_EQ(mode_of(folder), mode_before) << c.what;
    EXPECT_EQ(owner_of(folder), owner_before) << c.what;
    EXPECT_EQ(mode_of(temp.path / "outside"), outside_before) << c.what << ": followed";
  }
}

}  // namespace
}  // namespace rdk
