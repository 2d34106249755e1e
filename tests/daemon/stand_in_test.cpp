// The daemon stand-in, driven through the real client as the app drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "daemon_test_env.h"
#include "fake_daemon.h"
#include "stand_in_process.h"

namespace rdk::test {
namespace {

using namespace std::chrono_literals;

class StandIn : public DaemonTest {
 protected:
  void start(const std::vector<std::string>& switches = {}) {
    daemon_.emplace(switches);
    probe_first({daemon_->port()});
  }
  Json get(const char* path) { return expect_value(client().request("GET", path, std::nullopt, 15s)); }
  Json post(const char* path, const std::optional<Json>& body = std::nullopt) {
    return expect_value(client().request("POST", path, body, 15s));
  }
  static Json expect_value(Result<Json> reply) {
    EXPECT_TRUE(reply) << reply.error();
    return reply ? reply.value() : Json();
  }

  std::optional<StandInDaemon> daemon_;
};

TEST_F(StandIn, WritesAPrivateTokenFileAndChecksIt) {
  start();
  const auto token_file = home_.path() / ".roamdesk" / "v2" / "api-token";
  EXPECT_EQ(std::filesystem::status(token_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(get("/status")["version"], "2.0.0-beta.11");

  daemon::DaemonEndpoint wrong{"http://127.0.0.1:" + std::to_string(daemon_->port()), "wrong"};
  auto refused = daemon::attempt(wrong, "GET", "/status", std::nullopt, 5s);
  ASSERT_TRUE(std::holds_alternative<daemon::AttemptError>(refused));
  EXPECT_EQ(daemon::format_err(std::get<daemon::AttemptError>(refused)), "daemon HTTP 401：unauthorized");
}

TEST_F(StandIn, ConnectsAndAttachesAPhone) {
  start({"--phone", "relay", "--rtt", "48", "--attach-after", "0"});
  Json status = get("/status");
  EXPECT_EQ(status["transport"]["running"], false);
  EXPECT_TRUE(status["network"]["deviceId"].is_string());
  EXPECT_TRUE(status["transport"]["tunnel"]["url"].is_string());
  EXPECT_TRUE(status["discoveryPort"].is_number());
  EXPECT_EQ(status["ports"]["control"], daemon_->port());

  EXPECT_EQ(post("/connect"), Json::parse(R"({"ok":true,"already":false})"));
  EXPECT_EQ(post("/connect"), Json::parse(R"({"ok":true,"already":true})"));
  const Json transport = get("/status")["transport"];
  EXPECT_EQ(transport["running"], true);
  EXPECT_EQ(transport["peerState"], "connected");
  EXPECT_EQ(transport["pairType"], "relay");
  EXPECT_EQ(transport["rttMs"], 48);
  EXPECT_FALSE(transport["relayAddr"].get<std::string>().empty());

  post("/stand-in/phone", Json{{"pairType", "p2p"}, {"rttMs", 9}});
  EXPECT_EQ(get("/status")["transport"]["pairType"], "p2p");
  post("/disconnect");
  EXPECT_EQ(get("/status")["transport"]["running"], false);
}

TEST_F(StandIn, BindsTheAccountAndReportsTurnRelays) {
  start();
  // A JWT whose payload is {"sub":"user-1"}.
  post("/bind-auth", Json{{"accessToken", "h.eyJzdWIiOiJ1c2VyLTEifQ.s"}, {"refreshToken", nullptr}});
  const Json network = get("/status")["network"];
  EXPECT_EQ(network["authBound"], true);
  EXPECT_EQ(network["uid"], "user-1");

  const Json doctor = get("/doctor");
  ASSERT_TRUE(doctor["turn"].is_array());
  EXPECT_THAT(doctor["turn"],
              testing::Contains(testing::Truly([](const Json& relay) { return relay["latencyMs"].is_null(); })));
}

TEST_F(StandIn, DiscoversMountsAndUnmountsLocalServices) {
  FakeDaemon website("any");  // any HTTP answer makes a website
  const int port = website.port();
  start({"--discover-ports", std::to_string(port)});

  EXPECT_EQ(get("/services/discover")["candidates"],
            Json::parse(R"([{"name":"localhost:)" + std::to_string(port) + R"(","localPort":)" + std::to_string(port) +
                        R"(,"kind":"website"}])"));
  const Json mounted =
      post("/services/mount",
           Json{{"name", "localhost:" + std::to_string(port)}, {"localPort", port}, {"externalPort", nullptr}});
  EXPECT_EQ(mounted["service"]["externalPort"], 20001);
  EXPECT_EQ(get("/services")["services"].size(), 2u);  // the built-in one and ours
  EXPECT_EQ(get("/services/discover")["candidates"], Json::array());

  const Json again{{"name", "x"}, {"localPort", port}, {"externalPort", nullptr}};
  EXPECT_EQ(client().request("POST", "/services/mount", again, 15s).error(),
            "daemon HTTP 409：端口 " + std::to_string(port) + " 已挂载");
  post("/services/unmount", Json{{"localPort", port}});
  EXPECT_EQ(client().request("POST", "/services/unmount", Json{{"localPort", port}}, 15s).error(),
            "daemon HTTP 404：端口 " + std::to_string(port) + " 未挂载");
}

TEST_F(StandIn, FaultsCanBeSwitchedOn) {
  start();
  get("/status");
  post("/stand-in/faults", Json{{"fail500", "维护中"}});
  EXPECT_EQ(client().request("POST", "/connect", std::nullopt, 15s).error(), "daemon HTTP 500：维护中");
  post("/stand-in/faults", Json{{"fail500", nullptr}, {"invalidJson", true}});
  EXPECT_THAT(client().request("GET", "/status", std::nullopt, 15s).error(),
              testing::StartsWith("无法连接 daemon：daemon 响应不是合法 JSON："));
  post("/stand-in/faults", Json{{"invalidJson", false}});
  EXPECT_EQ(client().request("GET", "/nowhere", std::nullopt, 15s).error(), "daemon HTTP 404");
}

}  // namespace
}  // namespace rdk::test
