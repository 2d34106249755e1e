#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <set>
#include <thread>

#include "core/atomic_file.h"
#include "settings/autostart.h"
#include "settings/settings.h"
#include "settings/settings_commands.h"
#include "support/temp_home.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;

// app_settings() of a home without config.json.
Json default_settings() {
  return {{"autostart", true},       {"trayVisible", true},     {"autoOpenConsole", true},
          {"desktopNotices", true},  {"trayShowsState", false}};
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class Settings : public testing::Test {
 protected:
  fs::path config() const { return home.path() / ".roamdesk" / "v2" / "config.json"; }
  test::TempHome home;
};

TEST_F(Settings, PathIsUnderHomeOrRoot) {
  EXPECT_EQ(user_config_path(), config());
  test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(user_config_path(), fs::path("/.roamdesk/v2/config.json"));
}

struct ReadCase {
  const char* file;  // nullptr: no file
  const char* document;
  bool autostart;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << (c.file ? c.file : "(no file)"); }

class SettingsRead : public Settings, public testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, FollowsTheReadRules) {
  const ReadCase& c = GetParam();
  if (c.file) test::write_file(config(), c.file);
  EXPECT_EQ(read_user_config().dump(), c.document);
  EXPECT_EQ(app_setting_bool("autostart"), c.autostart);
  EXPECT_TRUE(app_setting_bool("trayVisible"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRead,
    testing::Values(ReadCase{nullptr, "{}", true},
                    ReadCase{R"({"appSettings": {"autostart": false}})", R"({"appSettings":{"autostart":false}})", false},
                    ReadCase{R"({"appSettings": {"autostart": "false"}})", R"({"appSettings":{"autostart":"false"}})", true},
                    ReadCase{R"({"appSettings": {"autostart": 0}})", R"({"appSettings":{"autostart":0}})", true},
                    ReadCase{R"({"appSettings": [false]})", R"({"appSettings":[false]})", true},
                    ReadCase{"[1, 2]", "[1,2]", true},
                    ReadCase{"{} {}", "{}", true},
                    ReadCase{"{\"appSettings\": {\"autostart\": false}} x", "{}", true},
                    ReadCase{"{\"name\": \"\xff\"}", "{}", true},
                    ReadCase{"{\"appSettings\": {\"autostart\": false}", "{}", true},
                    ReadCase{"  \n{\"appSettings\": {\"autostart\": false}}\n\n", R"({"appSettings":{"autostart":false}})",
                             false}),
    [](const testing::TestParamInfo<ReadCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(Settings, WritesTheDocumentInTheSortedPrettyForm) {
  test::write_file(config(), R"({"ui": {"port": 3001, "autoLoginToken": "t", "adminUser": "管理员"}, "b": [], "a": {}})");
  ASSERT_TRUE(write_app_setting("trayVisible", false));
  EXPECT_EQ(test::read_file(config()),
            "{\n"
            "  \"a\": {},\n"
            "  \"appSettings\": {\n"
            "    \"trayVisible\": false\n"
            "  },\n"
            "  \"b\": [],\n"
            "  \"ui\": {\n"
            "    \"adminUser\": \"管理员\",\n"
            "    \"autoLoginToken\": \"t\",\n"
            "    \"port\": 3001\n"
            "  }\n"
            "}");
}

TEST_F(Settings, ReplacesWhatIsNotAnObject) {
  for (const char* before : {"[1]", "not json", R"({"appSettings": 5})", R"({"appSettings": null})"}) {
    test::write_file(config(), before);
    ASSERT_TRUE(write_app_setting("autostart", false));
    EXPECT_EQ(test::read_file(config()), "{\n  \"appSettings\": {\n    \"autostart\": false\n  }\n}") << before;
  }
}

TEST_F(Settings, WriteCreatesTheDirectoryAndKeepsPermissionBits) {
  ASSERT_TRUE(write_app_setting("autostart", false));
  ASSERT_EQ(chmod(config().c_str(), 0600), 0);
  ASSERT_TRUE(write_app_setting("autostart", true));
  struct stat st {};
  ASSERT_EQ(stat(config().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names_in(config().parent_path()), (std::set<std::string>{"config.json", "config.json.lock"}))
      << "no temporary file is left behind";
}

TEST_F(Settings, AWriteThatRunsOutOfSpaceLeavesTheFileWhole) {
  // A file-size limit in a child process stands in for a full disk.
  const std::string before = R"({"ui": {"adminPassword": ")" + std::string(64 * 1024, 'x') + R"("}})";
  test::write_file(config(), before);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Status s = write_app_setting("autostart", false);
    _exit(!s && s.error().find("os error") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reports the system's error";
  EXPECT_EQ(test::read_file(config()), before);
  EXPECT_EQ(names_in(config().parent_path()), (std::set<std::string>{"config.json", "config.json.lock"}));
}

// Files that another program, a crash or an attacker may leave. Reads give the
// defaults; a write keeps the bytes it replaces beside the file, and never
// replaces what it could not read.
struct HostileFile {
  const char* name;
  std::string bytes;
};

std::vector<HostileFile> hostile_files() {
  return {
      {"NestedDeep", std::string(200'000, '[') + std::string(200'000, ']')},
      {"NestedInUi", R"({"ui": )" + std::string(20'000, '[') + std::string(20'000, ']') + "}"},
      {"NumberOutOfRange", R"({"appSettings": {"autostart": false}, "n": 81e500})"},
      {"Huge", R"({"ui": {"x": ")" + std::string(2 * 1024 * 1024, 'x') + R"("}})"},
      {"Truncated", R"({"appSettings": {"autostart": false}, "ui": {"port": 30)"},
      {"Array", "[1]"},
  };
}

TEST_F(Settings, HostileFilesReadAsDefaultsAndAreKeptBesideWhenReplaced) {
  for (const HostileFile& f : hostile_files()) {
    test::write_file(config(), f.bytes);
    EXPECT_TRUE(app_setting_bool("autostart")) << f.name;
    if (f.bytes != "[1]") {
      EXPECT_EQ(read_user_config(), Json::object()) << f.name;
    }

    ASSERT_TRUE(write_app_setting("autostart", false)) << f.name;
    EXPECT_EQ(test::read_file(config()), "{\n  \"appSettings\": {\n    \"autostart\": false\n  }\n}") << f.name;
    EXPECT_TRUE(test::read_file(corrupt_config_path()) == f.bytes) << f.name << ": the newest replaced file is kept";
  }
}

TEST_F(Settings, DeepButAdmittedMembersOfOthersAreKept) {
  const std::string ui = std::string(60, '[') + "3001" + std::string(60, ']');
  test::write_file(config(), R"({"ui": )" + ui + "}");
  ASSERT_TRUE(write_app_setting("trayVisible", false));
  EXPECT_EQ(read_user_config()["ui"].dump(), ui);
  EXPECT_FALSE(fs::exists(corrupt_config_path()));
}

TEST_F(Settings, ADirectoryInThePlaceOfTheFileReadsAsDefaultsAndIsNotReplaced) {
  fs::create_directories(config() / "inside");
  EXPECT_EQ(read_user_config(), Json::object());
  EXPECT_EQ(app_settings(), default_settings());
  Status written = write_app_setting("autostart", false);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(config() / "inside"));
  EXPECT_FALSE(fs::exists(corrupt_config_path()));
}

// Permission bits refuse nothing to root, so the write runs as nobody in a child.
TEST_F(Settings, AFileThatCannotBeReadIsNeverOverwritten) {
  const std::string before = R"({"ui": {"port": 3001, "autoLoginToken": "secret"}})";
  test::write_file(config(), before);
  if (geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    for (const fs::path& p : {home.path(), home.path() / ".roamdesk", config().parent_path(), config()}) {
      ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
    }
  }
  ASSERT_EQ(chmod(config().c_str(), 0), 0);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    Status s = write_app_setting("autostart", false);
    _exit(!s && s.error() == "Permission denied (os error 13)" && app_setting_bool("autostart") ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reports the system's text";
  EXPECT_EQ(test::read_file(config()), before);
  EXPECT_FALSE(fs::exists(corrupt_config_path()));
}

// The file holds the workbench's ticket and password: whatever bits it had, a
// write leaves it 0600. A folder that exists keeps its own.
TEST_F(Settings, NewFoldersArePrivateAndTheFileAlways) {
  const mode_t old_umask = umask(022);
  ASSERT_TRUE(write_app_setting("autostart", false));
  umask(old_umask);
  auto mode = [](const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(home.path() / ".roamdesk"), 0700u);
  EXPECT_EQ(mode(config().parent_path()), 0700u);
  EXPECT_EQ(mode(config()), 0600u);

  EXPECT_EQ(mode(config().string() + ".lock"), 0600u);

  for (const mode_t loose : {0644, 0640, 0666, 0400}) {
    ASSERT_EQ(chmod(config().c_str(), loose), 0);
    ASSERT_EQ(chmod(config().parent_path().c_str(), 0755), 0);
    ASSERT_TRUE(write_app_setting("autostart", true));
    EXPECT_EQ(mode(config()), 0600u) << std::oct << loose;
    EXPECT_EQ(mode(config().parent_path()), 0755u);
  }
}

TEST_F(Settings, StaleTemporaryFilesOfInterruptedWritesAreRemoved) {
  const fs::path dir = config().parent_path();
  const auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const char* name : {"config.json.Ab12Cd", "config.json.corrupt", "config.json.Ab12C", "other.json.Ab12Cd"}) {
    test::write_file(dir / name, "{");
    fs::last_write_time(dir / name, two_minutes_ago);
  }
  test::write_file(dir / "config.json.Xy34Zw", "{");  // a write under way
  ASSERT_TRUE(write_app_setting("autostart", false));
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"config.json", "config.json.lock", "config.json.Xy34Zw",
                                                  "config.json.corrupt", "config.json.Ab12C", "other.json.Ab12Cd"}));
}

TEST_F(Settings, ConcurrentWritesFromThisAppAreNotLost) {
  const char* keys[] = {"autostart", "trayVisible", "autoOpenConsole", "desktopNotices", "trayShowsState"};
  std::vector<std::thread> writers;
  for (int round = 0; round < 20; ++round) {
    for (const char* key : keys) writers.emplace_back([key] { (void)write_app_setting(key, false); });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(app_settings(), Json({{"autostart", false}, {"trayVisible", false}, {"autoOpenConsole", false},
                                  {"desktopNotices", false}, {"trayShowsState", false}}));
}

// Writes `document` to config.json the way the workbench manager does: from
// another process, through a temporary file of its own and a rename, no lock.
void write_as_the_manager(const fs::path& config, const std::string& document) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string temp = config.string() + ".manager-tmp";
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool written = out >= 0 && write(out, document.data(), document.size()) == ssize_t(document.size());
    _exit(written && close(out) == 0 && rename(temp.c_str(), config.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The manager renames a new "ui" record into place while the app's write is
// under way, after the app read the file: the app composes again before its
// own rename, and the record stays.
TEST_F(Settings, AUiRecordTheManagerRenamedInDuringAWriteIsKept) {
  test::write_file(config(), R"({"ui": {"port": 3001, "autoLoginToken": "old"}})");
  const auto app_change = [this]() -> Result<std::string> {
    Json document = Json::parse(test::read_file(config()));
    document["appSettings"]["autostart"] = false;
    return config_text(document);
  };
  int compositions = 0;
  ASSERT_TRUE(write_file_atomically(
      config(),
      [&]() -> Result<std::string> {
        Result<std::string> composed = app_change();
        if (++compositions == 1) write_as_the_manager(config(), R"({"ui": {"port": 3002, "autoLoginToken": "new"}})");
        return composed;
      },
      kPrivateFileModes));
  EXPECT_EQ(compositions, 3) << "composed, changed meanwhile, composed again and then unchanged";
  EXPECT_EQ(read_user_config(),
            Json::parse(R"({"ui": {"port": 3002, "autoLoginToken": "new"}, "appSettings": {"autostart": false}})"));
}

// A file that keeps changing faster than it is written still gets one whole
// write, the latest composition, after a bounded number of rounds.
TEST_F(Settings, AFileThatNeverSettlesGetsTheLatestComposition) {
  int compositions = 0;
  ASSERT_TRUE(write_file_atomically(
      config(), [&]() -> Result<std::string> { return "{\"n\": " + std::to_string(++compositions) + "}"; },
      kPrivateFileModes));
  EXPECT_EQ(compositions, 4);
  EXPECT_EQ(test::read_file(config()), "{\"n\": 4}");
}

// A composition that fails ends the write with its text and changes nothing.
TEST_F(Settings, AFailedCompositionLeavesTheFile) {
  test::write_file(config(), "{}");
  int compositions = 0;
  const Status written = write_file_atomically(
      config(),
      [&]() -> Result<std::string> {
        if (++compositions == 2) return Failure{"gone"};
        return std::string("{\"a\": 1}");
      },
      kPrivateFileModes);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "gone");
  EXPECT_EQ(test::read_file(config()), "{}");
  EXPECT_EQ(names_in(config().parent_path()), (std::set<std::string>{"config.json", "config.json.lock"}));
}

// A platform whose login item is a flag, so these tests never touch the real desktop session.
class FakeLoginItem : public Platform {
 public:
  bool is_old_macos() const override { return false; }
  Result<fs::path> executable_path() const override { return fs::path("/opt/roamdesk/bin/roamdesk"); }
  std::optional<fs::path> bundled_resource_dir() const override { return std::nullopt; }
  bool login_item_enabled() const override { return registered; }
  Status login_item_register() const override { return registered = true, Status{}; }
  Status login_item_unregister() const override {
    if (refuse) return Failure{"Operation not permitted"};
    return registered = false, Status{};
  }
  mutable bool registered = false;
  bool refuse = false;
};

class SettingsCommands : public Settings {
 protected:
  SettingsCommands() {
    plug_settings_commands(surface, effects());
  }

  Result<Json> call(const std::string& name, const Json& args) {
    std::promise<Result<Json>> replied;
    ui.post([&] { surface.dispatch(name, args, [&](Result<Json> r) { replied.set_value(std::move(r)); }); });
    return replied.get_future().get();
  }

  // As the app's: start at login follows "autostart", the tray "trayVisible".
  SettingEffects effects() {
    return {{"autostart", [this](bool) { return sync_autostart(login); }},
            {"trayVisible", [this](bool visible) -> Status {
               tray_changes.push_back(visible);
               if (tray_fails) return Failure{"tray gone"};
               return {};
             }}};
  }

  FakeLoginItem login;
  std::vector<bool> tray_changes;
  bool tray_fails = false;
  test::ThreadUiExecutor ui;
  CommandSurface surface{ui};
};

TEST_F(SettingsCommands, GetWithoutAFileGivesTheDefaults) {
  auto reply = call("app_settings_get", Json::object());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply.value(), default_settings());
  EXPECT_FALSE(fs::exists(config()));
}

TEST_F(SettingsCommands, SetWritesSyncsAndChangesTheTrayInOrder) {
  test::write_file(config(), R"({"ui": {"port": 3001}})");
  auto reply = call("app_settings_set", {{"autostart", false}, {"trayVisible", false}, {"autoOpenConsole", nullptr}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), Json({{"autostart", false}, {"trayVisible", false}, {"autoOpenConsole", true},
                                  {"desktopNotices", true}, {"trayShowsState", false}}));
  EXPECT_EQ(tray_changes, std::vector<bool>{false});
  EXPECT_FALSE(login.registered);
  EXPECT_EQ(read_user_config()["ui"], Json({{"port", 3001}}));

  reply = call("app_settings_set", {{"autostart", true}});
  ASSERT_TRUE(reply);
  EXPECT_TRUE(login.registered);
  EXPECT_EQ(tray_changes.size(), 1u) << "only given switches act";
}

// The notices and the tray's state image reach the tray through the panel's pushes, not here.
TEST_F(SettingsCommands, NoticesAndTrayStateAreStoredOnly) {
  test::write_file(config(), R"({"appSettings": {"desktopNotices": "off", "trayShowsState": 1}, "ui": {"port": 3001}})");
  EXPECT_EQ(call("app_settings_get", Json::object()).value(), default_settings()) << "wrong types read as defaults";

  auto reply = call("app_settings_set", {{"desktopNotices", false}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply.value()["desktopNotices"], false);
  reply = call("app_settings_set", {{"trayShowsState", true}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply.value()["trayShowsState"], true);
  EXPECT_EQ(read_user_config(), Json::parse(R"({"appSettings": {"desktopNotices": false, "trayShowsState": true},
                                                "ui": {"port": 3001}})"));
  EXPECT_TRUE(tray_changes.empty());
  EXPECT_FALSE(login.registered);
}

TEST_F(SettingsCommands, EmptySetChangesNothing) {
  auto reply = call("app_settings_set", Json::object());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply.value()["autostart"], true);
  EXPECT_FALSE(fs::exists(config()));
  EXPECT_TRUE(tray_changes.empty());
}

TEST_F(SettingsCommands, FailuresKeepWhatWasWrittenBefore) {
  login.refuse = true;
  login.registered = true;
  auto reply = call("app_settings_set", {{"autostart", false}, {"trayVisible", false}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "开机自动启动项移除失败：Operation not permitted");
  EXPECT_FALSE(app_setting_bool("autostart"));
  EXPECT_TRUE(app_setting_bool("trayVisible")) << "the steps after a failure do not run";
  EXPECT_TRUE(tray_changes.empty());

  tray_fails = true;
  reply = call("app_settings_set", {{"trayVisible", false}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "tray gone");
  EXPECT_FALSE(app_setting_bool("trayVisible"));
}

// The start takes the same route as a change: each effect gets the stored value.
TEST_F(SettingsCommands, StartAppliesTheStoredValuesThroughTheEffects) {
  apply_settings_at_start(effects());
  EXPECT_EQ(tray_changes, std::vector<bool>{true});
  EXPECT_TRUE(login.registered);

  test::write_file(config(), R"({"appSettings": {"autostart": false, "trayVisible": false}})");
  apply_settings_at_start(effects());
  EXPECT_EQ(tray_changes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(login.registered);

  login.refuse = true;  // logged, and the other effects still run
  login.registered = true;
  apply_settings_at_start(effects());
  EXPECT_EQ(tray_changes, (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace rdk
