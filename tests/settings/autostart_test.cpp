#include <gtest/gtest.h>

#include "platform/linux/linux_platform.h"
#include "settings/autostart.h"
#include "settings/settings.h"
#include "support/fake_launchctl.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

namespace fs = std::filesystem;

// A Linux backend that claims to be macOS before 13, running from `exe`.
class OldMac : public LinuxPlatform {
 public:
  explicit OldMac(fs::path exe) : exe_(std::move(exe)) {}
  bool is_old_macos() const override { return true; }
  Result<fs::path> executable_path() const override { return exe_; }

 private:
  fs::path exe_;
};

// A temporary HOME, and a fake "launchctl" first on PATH.
class Autostart : public testing::Test {
 protected:
  std::string launchctl_calls() const { return launchctl.calls(); }
  fs::path agent() const { return home.path() / "Library" / "LaunchAgents" / "io.roamdesk.app.v2.plist"; }
  fs::path xdg_entry() const { return home.path() / ".config" / "autostart" / "io.roamdesk.app.v2.desktop"; }
  void set_autostart(bool on) { ASSERT_TRUE(write_app_setting("autostart", on)); }

  test::TempHome home;
  test::FakeLaunchctl launchctl{home.path()};
};

TEST_F(Autostart, NewSystemMigratesTheLegacyAgentToTheLoginItem) {
  test::write_file(agent(), "old");
  LinuxPlatform linux_desktop;
  ASSERT_TRUE(sync_autostart(linux_desktop));  // no settings file: enabled
  EXPECT_EQ(launchctl_calls(), "remove io.roamdesk.app.v2\n");
  EXPECT_FALSE(fs::exists(agent()));
  ASSERT_TRUE(fs::exists(xdg_entry()));
  EXPECT_TRUE(linux_desktop.login_item_enabled());
  const std::string entry = test::read_file(xdg_entry());
  EXPECT_NE(entry.find(" --autostart\n"), std::string::npos) << entry;

  set_autostart(false);
  ASSERT_TRUE(sync_autostart(linux_desktop));
  EXPECT_FALSE(fs::exists(xdg_entry()));
  EXPECT_FALSE(linux_desktop.login_item_enabled());
  ASSERT_TRUE(sync_autostart(linux_desktop)) << "unregistering twice is fine";
}

TEST_F(Autostart, XdgEntryFollowsXdgConfigHomeAndHidden) {
  fs::path xdg = home.path() / "xdg";
  test::ScopedEnv config_home("XDG_CONFIG_HOME", xdg.string());
  LinuxPlatform linux_desktop;
  EXPECT_EQ(LinuxPlatform::autostart_entry_path(), xdg / "autostart" / "io.roamdesk.app.v2.desktop");
  test::write_file(LinuxPlatform::autostart_entry_path(), "[Desktop Entry]\nHidden=true\n");
  EXPECT_FALSE(linux_desktop.login_item_enabled());
  ASSERT_TRUE(sync_autostart(linux_desktop));
  EXPECT_TRUE(linux_desktop.login_item_enabled()) << "a hidden entry is replaced by a live one";
}

// A Linux desktop running the app from `exe`.
class RunningFrom : public LinuxPlatform {
 public:
  explicit RunningFrom(fs::path exe) : exe_(std::move(exe)) {}
  Result<fs::path> executable_path() const override { return exe_; }

 private:
  fs::path exe_;
};

TEST_F(Autostart, XdgEntryCountsOnlyWhenItStartsThisProgramAndIsNotSwitchedOff) {
  const RunningFrom app(home.path() / "R&D \"copy\" $HOME `x` 100% \\ dir" / "roamdesk");
  ASSERT_TRUE(app.login_item_register());
  const std::string ours = test::read_file(xdg_entry());
  EXPECT_TRUE(app.login_item_enabled()) << "the entry we write reads back as this program: " << ours;

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = ours;
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string exec_line = ours.substr(ours.find("Exec="), ours.find(" --autostart\n") - ours.find("Exec="));
  struct Case {
    const char* what;
    std::string entry;
  } cases[] = {
      {"another copy", replaced(exec_line, "Exec=/opt/old/roamdesk")},
      {"switched off in the desktop's settings", replaced("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false")},
      {"hidden", ours + "Hidden=true\n"},
      {"without --autostart", replaced(" --autostart", "")},
      {"not a desktop entry", "Exec=" + app.executable_path().value().string() + " --autostart\n"},
  };
  for (const Case& c : cases) {
    test::write_file(xdg_entry(), c.entry);
    EXPECT_FALSE(app.login_item_enabled()) << c.what;
    ASSERT_TRUE(sync_autostart(app)) << c.what;
    EXPECT_EQ(test::read_file(xdg_entry()), ours) << c.what << ": rewritten";
  }
  fs::remove(xdg_entry());
  EXPECT_FALSE(app.login_item_enabled());
}

TEST_F(Autostart, XdgEntryRegistrationFailureCarriesTheContext) {
  test::write_file(home.path() / ".config" / "autostart", "a file where the directory should be");
  Status s = sync_autostart(LinuxPlatform());
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().starts_with("开机自动启动项写入失败：")) << s.error();
}

TEST_F(Autostart, OldSystemWritesTheLaunchAgentWhenEnabled) {
  OldMac mac("/Users/a/Downloads/R&D <copy>/Roamdesk");
  ASSERT_TRUE(sync_autostart(mac));
  EXPECT_EQ(test::read_file(agent()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "  <key>Label</key>\n"
            "  <string>io.roamdesk.app.v2</string>\n"
            "  <key>ProgramArguments</key>\n"
            "  <array>\n"
            "    <string>/Users/a/Downloads/R&amp;D &lt;copy&gt;/Roamdesk</string>\n"
            "    <string>--autostart</string>\n"
            "  </array>\n"
            "  <key>RunAtLoad</key>\n"
            "  <true/>\n"
            "</dict>\n"
            "</plist>\n");
  EXPECT_EQ(launchctl_calls(), "") << "there was no agent to remove";
  ASSERT_TRUE(sync_autostart(mac));
  EXPECT_EQ(launchctl_calls(), "remove io.roamdesk.app.v2\n") << "the old file is removed, then written again";
  EXPECT_TRUE(fs::exists(agent()));
  EXPECT_FALSE(fs::exists(xdg_entry()));

  set_autostart(false);
  ASSERT_TRUE(sync_autostart(mac));
  EXPECT_FALSE(fs::exists(agent()));
}

TEST_F(Autostart, OldSystemReportsAnUnwritableAgentFolder) {
  test::write_file(home.path() / "Library", "not a folder");
  Status s = sync_autostart(OldMac("/tmp/Roamdesk"));
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("os error"), std::string::npos) << s.error();
}

}  // namespace
}  // namespace rdk
