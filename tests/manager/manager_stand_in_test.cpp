// The manager stand-in under tools/manager, reached through the development
// checkout fallback and run on each Node.js it supports.
#include <httplib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "manager/manager_runner.h"
#include "manager_test_support.h"

namespace rdk::manager {
namespace {

namespace fs = std::filesystem;

class StandIn : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!fs::exists(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    resources_.emplace(GetParam());
  }
  // Whatever a test left running ends here.
  void TearDown() override {
    if (resources_) (void)manager_.run({"stop"});
  }

  Json run(const std::vector<std::string>& args) {
    Result<Json> reply = manager_.run(args);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? reply.value() : Json();
  }
  WorkbenchManager manager_{platform()};

  Json config_file() const { return Json::parse(test::read_file(home_.path() / ".roamdesk" / "v2" / "config.json")); }

  test::TempHome home_;
  test::ScopedEnv port_{"RDK_UI_PORT", "0"};
  test::ScopedEnv fault_{"RDK_MANAGER_FAULT", std::nullopt};
  std::optional<test::ResourceDir> resources_;  // a runtime, no script: the fallback is used
};

TEST_P(StandIn, StartsServesAndStopsTheWorkbench) {
  test::write_file(home_.path() / ".roamdesk" / "v2" / "config.json",
                   R"({"appSettings": {"trayVisible": false}, "other": [1]})");
  EXPECT_EQ(run({"status"}), Json::parse(R"({"running": false, "healthy": false, "needsSetup": true, "port": 3001})"));

  const Json started = run({"start"});
  ASSERT_EQ(started["ok"], true);
  const int port = started["port"];
  const Json config = config_file();
  EXPECT_EQ(config["appSettings"], Json::parse(R"({"trayVisible": false})"));
  EXPECT_EQ(config["other"], Json::parse("[1]"));
  EXPECT_EQ(config["ui"]["port"], port);
  EXPECT_EQ(config["ui"]["adminUser"], "admin");
  EXPECT_EQ(config["ui"]["adminPassword"], started["adminPassword"]);
  EXPECT_FALSE(started["adminPassword"].get<std::string>().empty());
  const std::string ticket = config["ui"]["autoLoginToken"];
  ASSERT_FALSE(ticket.empty());

  httplib::Client workbench("127.0.0.1", port);
  auto signed_in = workbench.Get("/api/auth/auto?ticket=" + ticket);
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->status, 302);
  EXPECT_EQ(signed_in->get_header_value("Location"), "/");
  auto refused = workbench.Get("/api/auth/auto?ticket=wrong" + ticket);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  auto home_page = workbench.Get("/");
  ASSERT_TRUE(home_page);
  EXPECT_EQ(home_page->status, 200);
  EXPECT_NE(home_page->body.find("Roamdesk 工作台"), std::string::npos);

  const Json again = run({"start"});
  EXPECT_EQ(again["already"], true);
  EXPECT_FALSE(again.contains("adminPassword"));
  EXPECT_EQ(config_file()["ui"]["autoLoginToken"], ticket);
  EXPECT_EQ(run({"status"}),
            Json({{"running", true}, {"healthy", true}, {"needsSetup", false}, {"port", port}}));

  EXPECT_EQ(run({"stop"}), Json::parse(R"({"ok": true, "stopped": true})"));
  EXPECT_EQ(run({"status"})["running"], false);
  EXPECT_FALSE(workbench.Get("/api/health"));
}

TEST_P(StandIn, RecordsConsentPerBootAndTelemetry) {
  test::ScopedEnv boot("RDK_BOOT_ID", "boot-1");
  test::ScopedEnv base_url("ANTHROPIC_BASE_URL", "https://api.example.test/v1");
  test::ScopedEnv token("ANTHROPIC_AUTH_TOKEN", "sk-shell-0123456789abcdef");
  test::write_file(home_.path() / ".claude" / "settings.json",
                   R"({"env": {"ANTHROPIC_BASE_URL": "https://relay.example.test", "ANTHROPIC_API_KEY": "sk-settings-0123456789"}})");
  const fs::path bin = home_.path() / "bin";
  test::write_executable(bin / "claude", "#!/bin/sh\n");
  test::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");

  Json config = run({"config"});
  EXPECT_EQ(config["ui"], Json::object());
  EXPECT_EQ(config["claudePath"], (bin / "claude").string());
  EXPECT_EQ(config["bootUUID"], "boot-1");
  EXPECT_EQ(config["providerScanConsent"], false);
  ASSERT_EQ(config["providers"].size(), 1u);
  EXPECT_EQ(config["providers"][0]["source"], "shell");
  EXPECT_EQ(config["providers"][0]["host"], "api.example.test");
  EXPECT_EQ(config["providers"][0]["isDefault"], true);

  EXPECT_EQ(run({"scan"}), Json::parse(R"({"ok": true, "granted": true})"));
  config = run({"config"});
  EXPECT_EQ(config["providerConsentAskedBoot"], "boot-1");
  EXPECT_EQ(config["providerConsentBoot"], "boot-1");
  ASSERT_EQ(config["providers"].size(), 2u);
  EXPECT_EQ(config["providers"][1]["source"], "claude-settings");

  // After a reboot the consent is old; a refused scan records only the asking.
  test::ScopedEnv reboot("RDK_BOOT_ID", "boot-2");
  test::ScopedEnv denied("RDK_MANAGER_FAULT", "scan:denied");
  EXPECT_EQ(run({"scan"}), Json::parse(R"({"ok": true, "granted": false})"));
  config = run({"config"});
  EXPECT_EQ(config["providerConsentAskedBoot"], "boot-2");
  EXPECT_EQ(config["providerConsentBoot"], "boot-1");
  EXPECT_EQ(config["providers"].size(), 1u);

  EXPECT_EQ(run({"telemetry", "on"})["telemetryOptIn"], true);
  EXPECT_EQ(run({"config"})["telemetryOptIn"], true);
  EXPECT_EQ(run({"telemetry", "off"})["telemetryOptIn"], false);
  EXPECT_EQ(run({"config"})["telemetryOptIn"], false);
}

// The app runs the manager without a lock (a start-up scan while the connect
// starts the workbench); what a scan records survives the start around it.
TEST_P(StandIn, OverlappingRunsKeepEachOthersRecords) {
  test::ScopedEnv download("RDK_MANAGER_DOWNLOAD_MS", "2000");
  std::future<Result<Json>> started = std::async(std::launch::async, [this] { return manager_.run({"start"}); });
  bool downloading = false;
  for (int i = 0; i < 200 && !downloading; ++i) downloading = run({"status"}).contains("component");
  ASSERT_TRUE(downloading) << "the start never showed its download";
  EXPECT_EQ(run({"scan"})["granted"], true);
  ASSERT_TRUE(started.get());
  const Json config = run({"config"});
  EXPECT_EQ(config["providerScanConsent"], true);
  EXPECT_EQ(config["providerConsentAskedBoot"], config["bootUUID"]);
  EXPECT_EQ(run({"status"})["healthy"], true);
}

struct FaultCase {
  const char* fault;
  const char* command;
  const char* error;
};

TEST_P(StandIn, FaultSwitchesFailAsTheRunnerReportsThem) {
  const FaultCase cases[] = {
      {"component", "start", "工作台组件下载失败：无法连接组件服务器（检查网络后重试）"},
      {"exit", "status", "工作台管理进程异常退出"},
      {"garbage", "config",
       "roamdesk-ui-manager 输出异常（退出码 1）。stdout：roamdesk-ui-manager: unexpected internal state；"
       "stderr：Error: stand-in fault \"garbage\""},
      {"signal", "status", "roamdesk-ui-manager 输出异常（退出码 signal 9）。stdout：正在处理…；stderr："},
      {"stop:exit", "stop", "工作台管理进程异常退出"},
  };
  for (const FaultCase& c : cases) {
    test::ScopedEnv fault("RDK_MANAGER_FAULT", c.fault);
    Result<Json> reply = manager_.run({c.command});
    ASSERT_FALSE(reply) << c.fault;
    EXPECT_EQ(reply.error(), c.error);
  }
  test::ScopedEnv other_command("RDK_MANAGER_FAULT", "start:exit");
  EXPECT_TRUE(manager_.run({"status"}));
  EXPECT_EQ(run({"status"})["running"], false);  // the failed start left nothing behind
}

INSTANTIATE_TEST_SUITE_P(Node, StandIn, testing::Values(RDK_TEST_NODE22, "/usr/bin/node"),
                         [](const auto& info) { return info.index == 0 ? "Node22" : "SystemNode"; });

}  // namespace
}  // namespace rdk::manager
