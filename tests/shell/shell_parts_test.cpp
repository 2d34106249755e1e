#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "settings/settings_commands.h"
#include "shell/app_origin.h"
#include "shell/backend_override.h"
#include "shell/bridge.h"
#include "shell/launch_mode.h"
#include "shell/panel_assets.h"
#include "support/temp_home.h"
#include "support/thread_ui_executor.h"

namespace rdk {
namespace {

using testing::ElementsAre;

TEST(LaunchMode, OnlyTheExactArgumentOrServiceNameMeansALaunchAtLogin) {
  struct Case {
    std::vector<std::string> args;
    const char* xpc;
    bool at_login;
  } cases[] = {
      {{"--autostart"}, nullptr, true},
      {{"--x", "--autostart"}, nullptr, true},
      {{"--autostart=1"}, nullptr, false},
      {{"--AUTOSTART"}, nullptr, false},
      {{"--autostart\xff"}, nullptr, false},
      {{}, "io.roamdesk.app.v2", true},
      {{}, "application.io.roamdesk.app.v2", false},
      {{}, "io.roamdesk.app.v2.1", false},
      {{}, "io.roamdesk.app.v2\xff", false},
      {{}, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch_mode(c.args, c.xpc).at_login, c.at_login) << (c.args.empty() ? "" : c.args.back()) << " "
                                                                 << (c.xpc ? c.xpc : "");
  }
  EXPECT_TRUE(launch_mode({"--automation"}, nullptr).automation);
  EXPECT_FALSE(launch_mode({}, nullptr).automation);
}

TEST(AppOrigin, AcceptsOnlyTheAppsOwnSchemeAndHost) {
  EXPECT_TRUE(is_app_origin("roamdesk://app/index.html"));
  EXPECT_TRUE(is_app_origin("roamdesk://app/"));
  for (const char* other : {"roamdesk://other/index.html", "roamdesk://app:1/", "roamdesk://u@app/", "https://app/",
                            "about:blank", "", "roamdesk:app"}) {
    EXPECT_FALSE(is_app_origin(other)) << other;
  }
}

TEST(PanelAssets, ServesEmbeddedFilesWithTheirTypesAndUnknownPathsWith404) {
  AssetResponse index = panel_asset("/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.mime_type, "text/html; charset=utf-8");
  EXPECT_NE(index.body.find("<html"), std::string_view::npos);
  EXPECT_EQ(panel_asset("/brand/motif.svg").mime_type, "image/svg+xml");
  EXPECT_EQ(panel_asset("/brand/motif-white.svg").status, 200);
  EXPECT_EQ(panel_asset("/missing.js").status, 404);
  EXPECT_EQ(panel_asset("/../index.html").status, 404);
  EXPECT_EQ(mime_type_for("/assets/index-1a2b.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mime_type_for("/assets/style-1a2b.css"), "text/css; charset=utf-8");
  EXPECT_EQ(mime_type_for("/blob"), "application/octet-stream");
}

TEST(PanelAssets, PolicyAdmitsTheDaemonAndTheBackendFromTheBuildSettings) {
  EXPECT_EQ(panel_content_security_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self' http://127.0.0.1:19527 https://*.supabase.co wss://*.supabase.co; "
            "object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
}

TEST(BackendOverride, TakesHttpsOriginsAndHttpOnlyOnLoopback) {
  struct Case {
    const char* url;
    const char* origin;  // nullptr: refused
  } cases[] = {
      {"https://Project.example.com", "https://project.example.com"},
      {"https://example.com:8443/", "https://example.com:8443"},
      {"http://127.0.0.1:54321", "http://127.0.0.1:54321"},
      {"http://127.8.9.10:1/", "http://127.8.9.10:1"},
      {"https://localhost:54321", "https://localhost:54321"},
      // A name may resolve to ::1, where another user may listen: http needs an address.
      {"http://localhost:54321", nullptr},
      {"http://LOCALHOST:54321", nullptr},
      {"http://127.0.0.1.nip.io:54321", nullptr},
      {"http://127.1:54321", nullptr},
      {"http://example.com:54321", nullptr},
      {"http://192.168.1.2:54321", nullptr},
      {"http://[::1]:54321", nullptr},
      {"https://example.com/auth/v1", nullptr},
      {"https://example.com?x=1", nullptr},
      {"https://user:pw@example.com", nullptr},
      {"https://exa;mple.com", nullptr},
      {"ws://127.0.0.1:1", nullptr},
      {"127.0.0.1:54321", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    Result<std::string> origin = backend_origin(c.url);
    EXPECT_EQ(origin.ok(), c.origin != nullptr) << c.url;
    if (origin && c.origin) {
      EXPECT_EQ(origin.value(), c.origin) << c.url;
    }
  }
}

TEST(BackendOverride, PolicyAdmitsExactlyTheGivenOrigin) {
  const std::string hosted = "connect-src 'self' http://127.0.0.1:19527 https://*.supabase.co wss://*.supabase.co";
  EXPECT_NE(panel_content_security_policy({"http://127.0.0.1:54321", ""}).find(hosted + " http://127.0.0.1:54321;"),
            std::string::npos);
  EXPECT_NE(panel_content_security_policy({"https://b.example:8443", "k"})
                .find(hosted + " https://b.example:8443 wss://b.example:8443;"),
            std::string::npos);
  EXPECT_EQ(panel_content_security_policy({"", "k"}), panel_content_security_policy());
}

TEST(BackendOverride, PageScriptCarriesOnlyWhatWasGiven) {
  EXPECT_EQ(backend_override_script({}), "");
  EXPECT_EQ(backend_override_script({"http://127.0.0.1:1", ""}),
            "Object.defineProperty(window, \"roamdeskBackend\", {value: Object.freeze({\"url\":\"http://127.0.0.1:1\"})});");
  // A key is data, never code.
  EXPECT_EQ(backend_override_script({"", "k\"});alert(1)//\u2028"}),
            R"(Object.defineProperty(window, "roamdeskBackend", {value: Object.freeze({"key":"k\"});alert(1)//\u2028"})});)");
}

TEST(OpenableUrl, TakesOnlyWebMailAndPhoneLinks) {
  for (const char* url : {"https://roamdesk.io/", "http://x", "mailto:a@b.c", "tel:+123", "HTTPS://x"}) {
    EXPECT_TRUE(is_openable_url(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "roamdesk://app/", "/relative", ""}) {
    EXPECT_FALSE(is_openable_url(url)) << url;
  }
}

class BridgeTest : public testing::Test {
 protected:
  test::ThreadUiExecutor ui;
  CommandSurface surface{ui};
  std::vector<std::string> opened;
  Bridge bridge{surface, [this](const std::string& url) -> Status {
                  opened.push_back(url);
                  return {};
                }};

  void SetUp() override {
    plug_settings_commands(surface, {});
  }

  // Sends one message text on the UI thread and waits for its reply.
  Json send_text(const std::string& message) {
    std::promise<std::string> reply;
    ui.post([&] { bridge.handle(message, [&](std::string text) { reply.set_value(std::move(text)); }); });
    return Json::parse(reply.get_future().get());
  }
  Json send(const Json& message) { return send_text(message.dump()); }
};

TEST_F(BridgeTest, InvokesCommandsAndCarriesTheirRepliesAndErrors) {
  test::TempHome home;
  EXPECT_EQ(send({{"kind", "invoke"}, {"command", "app_settings_get"}, {"args", Json::object()}}),
            Json::parse(R"({"ok":true,"value":{"autostart":true,"autoOpenConsole":true,"trayVisible":true,)"
                        R"("desktopNotices":true,"trayShowsState":false}})"));
  EXPECT_EQ(send({{"kind", "invoke"}, {"command", "Daemon_Status"}}),
            Json::parse(R"({"ok":false,"error":"Command Daemon_Status not found"})"));
  EXPECT_EQ(send({{"kind", "version"}}), Json::parse(R"({"ok":true,"value":"2.0.0-beta.11"})"));
}

// Whatever the page sends is answered, so its call settles; nothing it sends can
// make the reply deeper than the reader admits.
TEST_F(BridgeTest, AnswersEveryUnreadableMessage) {
  const std::string deep = std::string(50'000, '[') + std::string(50'000, ']');
  const struct {
    std::string message;
    const char* error_part;  // after "unreadable bridge message: "
  } cases[] = {
      // JSON.stringify writes a lone UTF-16 surrogate as an escape that UTF-8 cannot hold.
      {R"({"kind":"invoke","command":"daemon_status","args":{"x":"\ud800"}})",
       "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"not json", "syntax error while parsing value"},
      {"", "syntax error while parsing value"},
      {"[1,2]", "not a JSON object"},
      {R"({"kind":"invoke","command":"daemon_service_unmount","args":{"localPort":81e500}})",
       "[json.exception.out_of_range.406] number overflow parsing '81e500'"},
      {R"({"kind":"invoke","command":"daemon_status","args":)" + deep + "}", "JSON nested deeper than 256 levels"},
      {R"({"kind":"version","pad":")" + std::string(4 * 1024 * 1024, 'x') + R"("})",
       "JSON text longer than 4194304 bytes"},
  };
  for (const auto& c : cases) {
    const Json reply = send_text(c.message);
    EXPECT_EQ(reply["ok"], false) << c.message.substr(0, 80);
    EXPECT_THAT(reply["error"].get<std::string>(), testing::StartsWith("unreadable bridge message: "));
    EXPECT_THAT(reply["error"].get<std::string>(), testing::HasSubstr(c.error_part));
  }
  EXPECT_EQ(send({{"kind", "version"}})["ok"], true) << "the bridge still answers";
}

TEST_F(BridgeTest, KeepsListenersPerEventUntilUnlistened) {
  const Json first = send({{"kind", "listen"}, {"event", "tray-action"}});
  const Json second = send({{"kind", "listen"}, {"event", "tray-action"}});
  EXPECT_NE(first["value"], second["value"]);
  EXPECT_TRUE(bridge.listeners().has_listeners("tray-action"));
  EXPECT_FALSE(bridge.listeners().has_listeners("tray-console-error"));
  send({{"kind", "unlisten"}, {"event", "tray-action"}, {"listener", first["value"]}});
  EXPECT_TRUE(bridge.listeners().has_listeners("tray-action"));
  EXPECT_EQ(send({{"kind", "unlisten"}, {"event", "tray-action"}, {"listener", second["value"]}}),
            Json::parse(R"({"ok":true,"value":null})"));
  EXPECT_FALSE(bridge.listeners().has_listeners("tray-action"));
}

TEST_F(BridgeTest, OpensOnlyAllowedUrls) {
  EXPECT_EQ(send({{"kind", "openUrl"}, {"url", "https://roamdesk.io/a"}})["ok"], true);
  const Json refused = send({{"kind", "openUrl"}, {"url", "file:///etc/passwd"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "不允许打开此地址：file:///etc/passwd");
  EXPECT_THAT(opened, ElementsAre("https://roamdesk.io/a"));
}

}  // namespace
}  // namespace rdk
