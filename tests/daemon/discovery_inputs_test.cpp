#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/utf8_text.h"
#include "daemon_test_env.h"

namespace rdk::test {
namespace {

using testing::HasSubstr;
using testing::Not;

struct PortCase {
  const char* value;
  std::optional<uint16_t> port;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << "'" << c.value << "'"; }

class PortOverride : public testing::TestWithParam<PortCase> {};

TEST_P(PortOverride, ParsesOnlyAPortNumber) {
  EXPECT_EQ(daemon::parse_port_override(GetParam().value), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Table, PortOverride,
                         testing::Values(PortCase{"20000", 20000}, PortCase{"  20000 \t", 20000},
                                         PortCase{"+20000", 20000}, PortCase{"\u300065535\n", 65535}, PortCase{"0", 0},
                                         PortCase{"", std::nullopt}, PortCase{"   ", std::nullopt},
                                         PortCase{"70000", std::nullopt}, PortCase{"65536", std::nullopt},
                                         PortCase{"-1", std::nullopt}, PortCase{"abc", std::nullopt},
                                         PortCase{"20 000", std::nullopt}, PortCase{"+", std::nullopt},
                                         PortCase{"++1", std::nullopt}, PortCase{"0x50", std::nullopt},
                                         PortCase{"80\xff", std::nullopt}));

class TokenFiles : public DaemonTest {};

TEST_F(TokenFiles, KeepTrimmedUtf8ContentOnly) {
  EXPECT_TRUE(daemon::read_daemon_tokens(places().token_files).empty());
  write_user_token("\xff\xfe token");
  EXPECT_TRUE(daemon::read_daemon_tokens(places().token_files).empty());
  write_user_token("\u00a0\u2028 tök en \u0085\v");
  const std::vector<daemon::DaemonToken> tokens = daemon::read_daemon_tokens(places().token_files);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text, "tök en");
  EXPECT_FALSE(tokens[0].root_daemon);
  write_system_token("sys");
  EXPECT_TRUE(daemon::read_daemon_tokens(places().token_files).at(0).root_daemon) << "the system-wide file is root's";
}

// The log says which file gave a token and which none, in words the log's
// redaction leaves alone, while the token itself never shows.
TEST_F(TokenFiles, AreNamedInTheLogWithWhatEachGave) {
  const std::filesystem::path folder = home_.path() / "log";
  log::start({.folder = folder, .verbose = false});
  write_user_token("dmn-tok-5c1e7a");
  ASSERT_EQ(daemon::read_daemon_tokens(places().token_files).size(), 1u);
  log::flush(std::chrono::seconds(5));
  const std::string user_file = (home_.path() / ".roamdesk/v2/api-token").string();
  const std::string logged = read_file(folder / "roamdesk.log");
  EXPECT_THAT(logged, HasSubstr("INFO daemon: token files: " + system_token_file().string() + " (no token), " +
                                user_file + " (token 1)\n"));
  EXPECT_THAT(logged, Not(HasSubstr("dmn-tok-5c1e7a")));
}

TEST(Utf8Text, TrimsUnicodeWhiteSpaceAndCutsAtCharacters) {
  EXPECT_EQ(trim_white_space("\u3000\t a b \r\n\u2029"), "a b");
  EXPECT_EQ(trim_white_space(" \u00a0 "), "");
  EXPECT_EQ(first_chars("安装失败", 2), "安装");
  EXPECT_EQ(first_chars("ab", 5), "ab");
  EXPECT_EQ(utf8_lossy("a\xffz"), "a\uFFFDz");
}

}  // namespace
}  // namespace rdk::test
