#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_settings.h"
#include "manager/manager_runner.h"
#include "manager_test_support.h"

namespace rdk::manager {
namespace {

namespace fs = std::filesystem;

// The last 1000 bytes of stderr hold a three-byte character at bytes 699..701, so
// the 300-byte cut at byte 700 has to move forward to byte 702.
const std::string kCutStderr = std::string(699, 'a') + "中" + std::string(298, 'b');

struct ReplyCase {
  const char* name;
  const char* script;  // the manager script's body
  bool succeeds;
  std::string outcome;  // the reply as JSON, or the error text
};

// Node.js 22 as the shipped runtime, and a manager script of the test's own.
class ManagerRun : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(test::node22())) << "run scripts/setup.sh to install Node.js 22"; }
  test::TempHome home_;
  test::ResourceDir resources_;
  WorkbenchManager manager_{platform()};
};

class ManagerReplies : public ManagerRun, public testing::WithParamInterface<ReplyCase> {};

TEST_P(ManagerReplies, FollowTheReplyAndSuccessRules) {
  const ReplyCase& c = GetParam();
  resources_.install_script(c.script);
  Result<Json> reply = manager_.run({"status"});
  ASSERT_EQ(reply.ok(), c.succeeds) << (reply ? reply.value().dump() : reply.error());
  EXPECT_EQ(reply ? reply.value().dump() : reply.error(), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManagerReplies,
    testing::Values(
        ReplyCase{"ProgressThenObject", R"(console.log("安装中…"); console.log('{"port": 3001}'); console.log(""))",
                  true, R"({"port":3001})"},
        ReplyCase{"CrLfLines", R"(process.stdout.write('step\r\n {"a": 1} \r\n\r\n  \r\n'))", true, R"({"a":1})"},
        ReplyCase{"OkGivenAsString", R"(console.log('{"ok": "false"}'))", true, R"({"ok":"false"})"},
        ReplyCase{"Array", "console.log('[1, 2]')", true, "[1,2]"},
        ReplyCase{"Number", "console.log('42')", true, "42"},
        ReplyCase{"EmptyStdoutExit1", R"(console.error("  boom \n"); process.exit(1))", false,
                  "roamdesk-ui-manager 输出异常（退出码 1）。stdout：；stderr：boom"},
        ReplyCase{"NotJson", R"(process.stdout.write(Buffer.from([0x61, 0xff, 0x62, 0x0a])))", false,
                  "roamdesk-ui-manager 输出异常（退出码 0）。stdout：a\uFFFDb；stderr："},
        ReplyCase{"LongStderrCutOnACharacterBoundary",
                  R"(process.stderr.write("a".repeat(699) + "中" + "b".repeat(298)); process.exit(4))", false,
                  "roamdesk-ui-manager 输出异常（退出码 4）。stdout：；stderr：…" + std::string(298, 'b')},
        ReplyCase{"KilledBySignal", R"(console.log("half"); process.kill(process.pid, "SIGKILL"))", false,
                  "roamdesk-ui-manager 输出异常（退出码 signal 9）。stdout：half；stderr："},
        ReplyCase{"JsonThenKilled", R"(console.log('{"ok": true}'); process.kill(process.pid, "SIGKILL"))", false,
                  "未知错误"},
        ReplyCase{"ErrorAndHint", R"(console.log('{"ok": false, "error": "x", "hint": "y"}'))", false, "x（y）"},
        ReplyCase{"EmptyHint", R"(console.log('{"ok": false, "error": "x", "hint": ""}'))", false, "x"},
        ReplyCase{"NeitherErrorNorHint", R"(console.log('{"ok": false}'))", false, "未知错误"},
        ReplyCase{"ErrorNotText", R"(console.log('{"ok": false, "error": 7, "hint": "y"}'))", false, "未知错误（y）"},
        ReplyCase{"OkTrueExit2", R"(console.log('{"ok": true}'); process.exit(2))", false, "未知错误"},
        ReplyCase{"ErrorWithoutOkExit3", R"(console.log('{"error": "坏了"}'); process.exit(3))", false, "坏了"},
        // Hostile reply lines: beyond the reader's limits they are output that is not JSON.
        ReplyCase{"Nested50000Deep", R"(console.log("[".repeat(50000) + "]".repeat(50000)))", false,
                  "roamdesk-ui-manager 输出异常（退出码 0）。stdout：…" + std::string(300, ']') + "；stderr："},
        ReplyCase{"NestedToTheLimit", R"(console.log("[".repeat(256) + "]".repeat(256)))", true,
                  std::string(256, '[') + std::string(256, ']')},
        ReplyCase{"NumberOutOfRange", R"(console.log('{"ok": true, "n": 81e500}'))", false,
                  R"(roamdesk-ui-manager 输出异常（退出码 0）。stdout：{"ok": true, "n": 81e500}；stderr：)"},
        ReplyCase{"Oversized", R"(console.log(JSON.stringify("x".repeat(4 * 1024 * 1024))))", false,
                  "roamdesk-ui-manager 输出异常（退出码 0）。stdout：…" + std::string(299, 'x') + "\"；stderr："}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerRun, ChildGetsArgumentsPathVersionAndAnEmptyStdin) {
  resources_.install_script(R"(
    const stdin = require("fs").readFileSync(0, "utf8");
    console.log(JSON.stringify({args: process.argv.slice(2), path: process.env.PATH,
                                version: process.env.RDK_APP_VERSION, stdin}));)");
  test::ScopedEnv path("PATH", "/usr/bin:/bin");
  Result<Json> reply = manager_.run({"telemetry", "off"});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value()["args"], Json({"telemetry", "off"}));
  EXPECT_EQ(reply.value()["path"], resources_.runtime().parent_path().string() + ":/usr/bin:/bin");
  EXPECT_EQ(reply.value()["version"], build::kVersion);
  EXPECT_EQ(reply.value()["stdin"], "");
}

TEST_F(ManagerRun, ChattyChildOnBothStreamsDoesNotStall) {
  resources_.install_script(R"(
    const chunk = "x".repeat(64 * 1024) + "\n";
    for (let i = 0; i < 64; i++) { process.stdout.write(chunk); process.stderr.write(chunk); }
    console.log('{"done": true}');)");
  Result<Json> reply = manager_.run({"status"});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), Json({{"done", true}}));
}

TEST_F(ManagerRun, RuntimeThatCannotStartIsNamed) {
  const fs::path runtime = resources_.runtime();
  fs::remove(runtime);
  test::write_file(runtime, "not a program");
  ::chmod(runtime.c_str(), 0644);
  resources_.install_script("console.log('{}')");
  Result<Json> reply = manager_.run({"status"});
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("无法启动 roamdesk-ui-manager（" + runtime.string() + "）：")) << reply.error();
  EXPECT_GT(reply.error().size(), ("无法启动 roamdesk-ui-manager（" + runtime.string() + "）：").size());
}

TEST(ChildSearchPath, PutsTheNodeFolderFirst) {
  EXPECT_EQ(child_search_path("/opt/node/bin/node", "/usr/bin:/bin").value(), "/opt/node/bin:/usr/bin:/bin");
  EXPECT_EQ(child_search_path("node", std::nullopt).value(), "/usr/bin");
  EXPECT_EQ(child_search_path("/a:b/node", "/bin").error(), "path segment contains separator `:`");
}

TEST(FindManagerScript, PrefersTheResourcesThenTheDevelopmentCheckout) {
  const fs::path root = test::make_temp_dir();
  const fs::path shipped = root / "res" / "desktop" / "app-tools" / "roamdesk-ui-manager.js";
  const fs::path checkout = root / "checkout" / "desktop" / "app";
  const fs::path developed = root / "checkout" / "app-tools" / "roamdesk-ui-manager.js";
  EXPECT_EQ(find_manager_script(root / "res", checkout).error(),
            "找不到 roamdesk-ui-manager.js（App 包资源与开发目录都不存在）");
  test::write_file(developed, "");
  fs::create_directories(checkout);
  EXPECT_TRUE(fs::equivalent(find_manager_script(std::nullopt, checkout).value(), developed));
  EXPECT_TRUE(fs::equivalent(find_manager_script(root / "res", checkout).value(), developed));
  // A release build passes no checkout: only the resources count.
  EXPECT_EQ(find_manager_script(root / "res", std::nullopt).error(),
            "找不到 roamdesk-ui-manager.js（App 包资源与开发目录都不存在）");
  test::write_file(shipped, "");
  EXPECT_EQ(find_manager_script(root / "res", checkout).value(), shipped);
  fs::remove_all(root);
}

TEST(Tail, KeepsTheLast300BytesOnACharacterBoundary) {
  EXPECT_EQ(tail("  short \n"), "short");
  EXPECT_EQ(tail(std::string(300, 'a')), std::string(300, 'a'));
  EXPECT_EQ(tail("x" + std::string(300, 'a')), "…" + std::string(300, 'a'));
  EXPECT_EQ(tail(kCutStderr), "…" + std::string(298, 'b'));
  // The cut lands on the character's first byte: the character stays whole.
  EXPECT_EQ(tail("中" + std::string(297, 'b') + "\u3000"), "中" + std::string(297, 'b'));
  EXPECT_EQ(tail("xx中" + std::string(297, 'b')), "…中" + std::string(297, 'b'));
}

}  // namespace
}  // namespace rdk::manager
