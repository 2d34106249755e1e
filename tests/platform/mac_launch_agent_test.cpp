#include "platform/macos/mac_launch_agent.h"

#include <gtest/gtest.h>

#include "support/fake_launchctl.h"
#include "support/temp_home.h"

namespace rdk::mac {
namespace {

namespace fs = std::filesystem;

// A temporary HOME, and a fake "launchctl" first on PATH.
class LaunchAgent : public testing::Test {
 protected:
  fs::path agent() const { return home.path() / "Library" / "LaunchAgents" / "io.roamdesk.app.v2.plist"; }

  test::TempHome home;
  test::FakeLaunchctl launchctl{home.path()};
};

TEST_F(LaunchAgent, PathIsUnderHome) { EXPECT_EQ(launch_agent_path(), agent()); }

TEST_F(LaunchAgent, RemovingTheLegacyAgentRunsLaunchctlOnlyWhenTheFileExists) {
  remove_legacy_launch_agent();
  EXPECT_EQ(launchctl.calls(), "");
  test::write_file(agent(), "old");
  remove_legacy_launch_agent();
  EXPECT_EQ(launchctl.calls(), "remove io.roamdesk.app.v2\n");
  EXPECT_FALSE(fs::exists(agent()));
}

TEST_F(LaunchAgent, LegacyRemovalIgnoresAMissingLaunchctl) {
  test::ScopedEnv no_path("PATH", "/nonexistent");
  test::write_file(agent(), "old");
  remove_legacy_launch_agent();
  EXPECT_FALSE(fs::exists(agent()));
}

TEST_F(LaunchAgent, ProgramPrefersTheCopyInApplications) {
  fs::path apps = home.path() / "Applications" / "Roamdesk.app" / "Contents" / "MacOS";
  test::write_file(apps / "Roamdesk", "");
  EXPECT_EQ(launch_agent_program("/Users/a/build/Roamdesk", apps), apps / "Roamdesk");
  EXPECT_EQ(launch_agent_program("/Users/a/build/Other", apps), fs::path("/Users/a/build/Other"));
  fs::create_directories(apps / "Folder");
  EXPECT_EQ(launch_agent_program("/x/Folder", apps), fs::path("/x/Folder")) << "only a regular file counts";
}

}  // namespace
}  // namespace rdk::mac
