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
                    OptionCase{{"-h"}, 0, "Usage: roamdesk", ""},
                    OptionCase{{"--version"}, 0, "Roamdesk 2.", ""},
                    OptionCase{{"--verbose", "--version"}, 0, "Roamdesk 2.", ""},
                    OptionCase{{"--frobnicate"}, 2, "", "roamdesk: unknown option --frobnicate\n\nUsage: roamdesk"},
                    OptionCase{{"stray"}, 2, "", "unexpected argument stray"}));

}  // namespace
}  // namespace rdk::test
