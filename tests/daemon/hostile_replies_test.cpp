// Replies a hostile or broken daemon may send, through a real loopback server:
// each becomes one text (or a value the page can be sent), never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "core/json_reader.h"
#include "daemon_test_env.h"
#include "fake_daemon.h"
#include "shell/bridge.h"

namespace rdk::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct HostileReply {
  const char* name;
  int status;
  std::string body;
  std::string text;  // the whole error text, or a part of it
};

void PrintTo(const HostileReply& c, std::ostream* os) { *os << c.name; }

const std::string kNotJson = "无法连接 daemon：daemon 响应不是合法 JSON：";
const std::string kNotJsonTail = "。请确认 roamdesk-daemon 已启动";

class HostileReplies : public DaemonTest, public testing::WithParamInterface<HostileReply> {};

TEST_P(HostileReplies, BecomeOneText) {
  const HostileReply& c = GetParam();
  write_user_token("t");
  FakeDaemon daemon("t");
  probe_first({daemon.port()});
  daemon.answer([&c](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/status") return res.set_content("{}", "application/json");
    res.status = c.status;
    res.set_content(c.body, "application/json");
  });
  auto reply = client().request("GET", "/doctor", std::nullopt, 45s);
  ASSERT_FALSE(reply);
  EXPECT_THAT(reply.error(), HasSubstr(c.text));
  EXPECT_THAT(reply.error(), testing::Not(HasSubstr("panicked")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileReplies,
    testing::Values(
        HostileReply{"Nested50000Deep", 200, nested(50'000),
                     kNotJson + "JSON nested deeper than 256 levels" + kNotJsonTail},
        HostileReply{"NumberOutOfRange", 200, "81e500",
                     kNotJson + "[json.exception.out_of_range.406] number overflow parsing '81e500'" + kNotJsonTail},
        HostileReply{"OutOfRangeInsideAnObject", 200, R"({"state": "running", "rx": 1e999})", "number overflow"},
        HostileReply{"Oversized", 200, std::string(kMaxJsonBytes + 1, ' '),
                     "无法连接 daemon：reply body larger than 4 MiB" + kNotJsonTail},
        HostileReply{"LoneSurrogate", 200, R"({"name": "\ud800"})", "surrogate U+D800..U+DBFF"},
        HostileReply{"FailureNestedDeep", 500, R"({"message": )" + nested(50'000) + "}", "daemon HTTP 500"},
        HostileReply{"FailureOutOfRange", 409, R"({"message": "taken", "n": 81e500})", "daemon HTTP 409"}),
    [](const testing::TestParamInfo<HostileReply>& info) { return info.param.name; });

// A reply as long as the reader takes is read whole.
TEST_F(DaemonTest, LongestAdmittedReplyIsRead) {
  write_user_token("t");
  FakeDaemon daemon("t");
  probe_first({daemon.port()});
  const std::string longest = '"' + std::string(kMaxJsonBytes - 2, 'x') + '"';
  daemon.answer([&longest](const httplib::Request&, httplib::Response& res) { res.set_content(longest, "application/json"); });
  auto reply = client().request("GET", "/doctor", std::nullopt, 45s);
  ASSERT_TRUE(reply) << reply.error().substr(0, 200);
  EXPECT_EQ(reply.value().get<std::string>().size(), kMaxJsonBytes - 2);
}

// A reply at the depth limit is handed on, and the page can be sent it.
TEST_F(DaemonTest, DeepestAdmittedReplyReachesThePage) {
  write_user_token("t");
  FakeDaemon daemon("t");
  probe_first({daemon.port()});
  daemon.answer([](const httplib::Request&, httplib::Response& res) { res.set_content(nested(256), "application/json"); });
  auto reply = client().request("GET", "/doctor", std::nullopt, 45s);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(bridge_reply_text(reply), R"({"ok":true,"value":)" + nested(256) + "}");
}

}  // namespace
}  // namespace rdk::test
