#include "platform/macos/mac_admin_command.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/temp_home.h"

namespace rdk::test {
namespace {

TEST(MacAdminCommand, QuotesEachWordForTheShell) {
  EXPECT_EQ(mac::shell_quote("/bin/bash"), "'/bin/bash'");
  EXPECT_EQ(mac::shell_quote("it's"), "'it'\"'\"'s'");
  EXPECT_EQ(mac::shell_quote(R"(a "b" \c $d)"), R"('a "b" \c $d')");
  EXPECT_EQ(mac::shell_quote(""), "''");
}

TEST(MacAdminCommand, EscapesBackslashesBeforeDoubleQuotes) {
  EXPECT_EQ(mac::applescript_escape(R"(say "hi" \ there)"), R"(say \"hi\" \\ there)");
  EXPECT_EQ(mac::applescript_escape(R"(\")"), R"(\\\")");
}

TEST(MacAdminCommand, BuildsTheAppleScriptSource) {
  EXPECT_EQ(mac::admin_install_source("/Apps/R's \"x\"/install-daemon.sh", "/Apps/R's \"x\""),
            R"(do shell script "'/bin/bash' '/Apps/R'\"'\"'s \"x\"/install-daemon.sh' '/Apps/R'\"'\"'s \"x\"'")"
            " with administrator privileges");
  EXPECT_EQ(mac::admin_install_source("/a\\b/s.sh", "/a\\b"),
            R"(do shell script "'/bin/bash' '/a\\b/s.sh' '/a\\b'" with administrator privileges)");
  EXPECT_EQ(mac::admin_install_source("/r\xff/s.sh", "/r\xff"),
            "do shell script \"'/bin/bash' '/r\uFFFD/s.sh' '/r\uFFFD'\" with administrator privileges");
}

// What AppleScript makes of the string literal: \\ → \ and \" → ".
std::string applescript_literal_value(const std::string& source) {
  const std::string head = "do shell script \"", tail = "\" with administrator privileges";
  std::string literal = source.substr(head.size(), source.size() - head.size() - tail.size());
  std::string value;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\') ++i;
    value += literal[i];
  }
  return value;
}

// The command line, read back by a real shell, runs the script with the resource
// directory as its one argument, whatever quotes and backslashes the path holds.
TEST(MacAdminCommand, ShellRunsTheScriptWithTheDirectoryAsOneArgument) {
  const auto root = make_temp_dir();
  const auto resources = root / R"(Road's "desk" \ $HOME `x`)";
  const auto script = resources / "install-daemon.sh";
  write_file(script, "printf '%s|%s' \"$#\" \"$1\"\n");

  const std::string command_line = applescript_literal_value(mac::admin_install_source(script, resources));
  auto run = run_process({"/bin/sh", {"-c", command_line}, std::nullopt});
  std::filesystem::remove_all(root);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().out, "1|" + resources.string());
}

TEST(MacAdminCommand, RecognisesACancelledPasswordDialog) {
  EXPECT_TRUE(mac::osascript_cancelled("0:84: execution error: User canceled. (-128)"));
  EXPECT_TRUE(mac::osascript_cancelled("(-128)"));
  EXPECT_FALSE(mac::osascript_cancelled("0:84: execution error: permission denied (1)"));
}

}  // namespace
}  // namespace rdk::test
