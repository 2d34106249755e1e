#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/run_app.h"

namespace rdk::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct OptionCase {
  std::vector<std::string> args;
  int code;
  const char* out;  // what stdout starts with
  const char* err;  // what stderr holds
};

void PrintTo(const OptionCase& c, std::ostream* os) {
  for (const auto& arg : c.args) *os << arg << " ";
}

class CommandLine : public testing::TestWithParam<OptionCase> {};

// No DISPLAY, WAYLAND_DISPLAY or session bus in the child's environment.
TEST_P(CommandLine, IsAnsweredWithoutADisplay) {
  const std::filesystem::path home = make_temp_dir("rdk-cli-");
  const ProcessExit exit = run_app(GetParam().args, home);
  EXPECT_EQ(exit.code, GetParam().code) << exit.err;
  EXPECT_THAT(exit.out, StartsWith(GetParam().out));
  EXPECT_THAT(exit.err, HasSubstr(GetParam().err));
  EXPECT_THAT(exit.err, testing::Not(HasSubstr("cannot open display")));
  std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    testing::Values(OptionCase{{"--help"}, 0, "Usage: roamdesk", ""},
                    OptionCase{{"stray", "--help"}, 0, "Usage: roamdesk", ""},
                    OptionCase{{"--version"}, 0, "Roamdesk 2.", ""},
                    OptionCase{{"--verbose", "--version"}, 0, "Roamdesk 2.", ""}));

// Launchers pass arguments of their own and people mistype: any other argument
// goes on to the toolkit (which cannot start here, without a display) and is
// noted in the log, never refused with the usage.
TEST(OtherArguments, AreAnOrdinaryLaunch) {
  for (const std::string arg : {"--autostart=1", "--AUTOSTART", "stray", "-h", "--frobnicate", "%U", "\xff\xfe"}) {
    const std::filesystem::path home = make_temp_dir("rdk-cli-");
    const ProcessExit exit = run_app({arg}, home);
    EXPECT_NE(exit.code, 0) << arg << ": the toolkit started without a display";
    EXPECT_THAT(exit.err, testing::Not(HasSubstr("Usage"))) << arg;
    const std::string log = read_file(home / "state" / "roamdesk" / "roamdesk.log");
    EXPECT_THAT(log, HasSubstr("is none of the app's options; an ordinary launch")) << arg;
    EXPECT_THAT(log, HasSubstr("starting")) << arg;
    std::filesystem::remove_all(home);
  }
}

}  // namespace
}  // namespace rdk::test
