#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/run_app.h"
#include "core/utf8_text.h"
#include "daemon/fake_daemon.h"
#include "support/loopback_listener.h"

namespace rdk::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Every kind of secret the app may meet, each where it would lie.
constexpr const char* kDaemonToken = "dmn-3f9a1c7e5b2d4086";
constexpr const char* kAccessToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyLTEifQ.c2lnbmF0dXJlLWJ5dGVz";
constexpr const char* kRefreshToken = "rfr-77aa88bb99cc";
constexpr const char* kAutoLoginTicket = "auto-tkt-5566778899";
constexpr const char* kFirstPassword = "Adm1n-First-Pw";
constexpr const char* kPairingTicket = "pair-tkt-1234abcd";
constexpr const char* kTypedPassword = "typed-pw-Secret9";

// A Node.js stand-in shipped among the resources (which wins without a version
// check): it answers the version queries and each manager sub-command.
std::string node_script(const std::string& status_action) {
  return "#!/bin/sh\n"
         "case \"$1\" in --version) echo v22.9.0; exit 0;; -p) echo 22.9.0; exit 0;; esac\n"
         "case \"$2\" in\n"
         "  status) " + status_action + ";;\n"
         "  config) echo '{\"ok\":true,\"ui\":{\"port\":3001,\"adminPassword\":\"" + kFirstPassword +
         "\",\"autoLoginToken\":\"" + kAutoLoginTicket + "\"}}';;\n"
         "esac\n";
}

class Bundle : public testing::Test {
 protected:
  void SetUp() override {
    write_file(home_ / ".roamdesk" / "v2" / "api-token", std::string(kDaemonToken) + "\n");
    write_file(home_ / ".roamdesk" / "v2" / "config.json",
               std::string(R"({"appSettings":{"autostart":true},"ui":{"port":3001,"autoLoginToken":")") +
                   kAutoLoginTicket + R"(","adminPassword":")" + kFirstPassword + R"("}})");
    // Lines of an older log that held secrets in clear.
    write_file(home_ / "state" / "roamdesk" / "roamdesk.log.1",
               std::string("x INFO daemon: token ") + kDaemonToken + "\n" +
                   "x INFO console: open http://localhost:3001/api/auth/auto?ticket=" + kAutoLoginTicket + "\n" +
                   "x WARN panel: bind failed {\"accessToken\":\"" + kAccessToken + "\",\"refreshToken\":\"" +
                   kRefreshToken + "\"}\n" + "x WARN panel: qr https://access.roamdesk.io/p?t=" + kPairingTicket +
                   "\n" + "x WARN panel: sign-in failed for password: " + kTypedPassword + "\n");
    write_file(resources_ / "desktop" / "app-tools" / "roamdesk-ui-manager.js", "// the stand-in answers\n");
  }
  void TearDown() override { fs::remove_all(home_); }

  void ship_node(const std::string& status_action) {
    const fs::path node = resources_ / "runtime" / "bin" / "node";
    write_file(node, node_script(status_action));
    fs::permissions(node, fs::perms::owner_all);
  }

  // Runs --diagnostics, unpacks the archive and gives its files by name.
  std::map<std::string, std::string> bundle(uint16_t daemon_port) {
    const fs::path archive = home_ / "out.tar.gz";
    const ProcessExit exit = run_app({"--diagnostics", archive.string()}, home_,
                                     {"RDK_DAEMON_PORT=" + std::to_string(daemon_port),
                                      "ROAMDESK_RESOURCE_DIR=" + resources_.string()});
    EXPECT_EQ(exit.code, 0) << exit.err;
    EXPECT_FALSE(exit.timed_out);
    EXPECT_EQ(exit.out, archive.string() + "\n");
    struct stat info {};
    EXPECT_EQ(::stat(archive.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const fs::path unpacked = home_ / "unpacked";
    fs::create_directories(unpacked);
    auto tar = run_process({"tar", {"-xzf", archive.string(), "-C", unpacked.string()}, std::nullopt});
    EXPECT_TRUE(tar && tar.value().success());
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
      if (!entry.is_regular_file()) continue;
      files[fs::relative(entry.path(), unpacked).string()] = read_file(entry.path());
    }
    return files;
  }

  fs::path home_ = make_temp_dir("rdk-bundle-");
  fs::path resources_ = home_ / "resources";
};

TEST_F(Bundle, HoldsWhatSupportNeedsAndNoSecret) {
  ship_node("echo '{\"ok\":true,\"running\":true}'");
  FakeDaemon daemon(kDaemonToken);
  daemon.answer([](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(R"({"state":"connected","auth":{"hasToken":true,"accessToken":")") + kAccessToken +
                        R"(","refreshToken":")" + kRefreshToken + R"("}})",
                    "application/json");
  });
  const auto files = bundle(static_cast<uint16_t>(daemon.port()));

  std::string all;
  for (const auto& [name, text] : files) all += name + "\n" + text;
  for (const char* secret : {kDaemonToken, kAccessToken, kRefreshToken, kAutoLoginTicket, kFirstPassword,
                             kPairingTicket, kTypedPassword}) {
    EXPECT_THAT(all, Not(HasSubstr(secret))) << secret;
  }
  const std::string top = files.begin()->first.substr(0, files.begin()->first.find('/'));
  EXPECT_EQ(top, "out");
  const std::string summary = files.at("out/summary.txt");
  EXPECT_THAT(summary, HasSubstr("App: Roamdesk 2."));
  EXPECT_THAT(summary, HasSubstr("Session type: unknown"));
  EXPECT_THAT(summary, HasSubstr("Tray host: unknown"));
  EXPECT_THAT(summary, HasSubstr("WebKitGTK "));
  EXPECT_THAT(summary, HasSubstr("runtime/bin/node v22.9.0, the runtime shipped among the app's resources"));
  EXPECT_THAT(summary, HasSubstr(std::to_string(daemon.port()) + " (RDK_DAEMON_PORT): answers"));
  EXPECT_THAT(files.at("out/daemon-status.txt"), HasSubstr(R"("state": "connected")"));
  EXPECT_THAT(files.at("out/daemon-status.txt"), HasSubstr(R"("accessToken": "<token: 64 chars>")"));
  EXPECT_THAT(files.at("out/manager-status.txt"), HasSubstr(R"("running": true)"));
  EXPECT_THAT(files.at("out/manager-config.txt"), HasSubstr(R"("adminPassword": "<password: 14 chars>")"));
  EXPECT_THAT(files.at("out/config.json"), HasSubstr(R"("autoLoginToken": "<token: 19 chars>")"));
  EXPECT_THAT(files.at("out/autostart.desktop"), HasSubstr("(none)"));
  EXPECT_THAT(files.at("out/logs/roamdesk.log.1"), HasSubstr("x INFO daemon: token <token: 20 chars>"));
  // This run's own lines joined the log.
  EXPECT_THAT(files.at("out/logs/roamdesk.log"), HasSubstr("daemon: discovery: found at " + daemon.base_url()));
}

// A daemon that accepts and never answers and a manager that never ends cost
// the bundle a few seconds and show as such.
TEST_F(Bundle, IsWrittenWhenTheDaemonAndTheManagerHang) {
  ship_node("sleep 60");
  LoopbackListener silent;
  const auto files = bundle(silent.port());
  EXPECT_THAT(files.at("out/daemon-status.txt"), HasSubstr("failed: "));
  EXPECT_THAT(files.at("out/manager-status.txt"), testing::AnyOf(HasSubstr("超时被结束"), HasSubstr("no answer within")));
  EXPECT_THAT(files.at("out/manager-config.txt"), HasSubstr("<password: 14 chars>"));
}

}  // namespace
}  // namespace rdk::test
