#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/missing_tray.h"
#include "shell/phone_arrival.h"

namespace rdk {
namespace {

struct TrayPush {
  const char* state;
  const char* text;
  bool window_visible;
};

// The notices a run of tray pushes gives, as "title|body" (empty where none).
std::vector<std::string> notices_for(const std::vector<TrayPush>& pushes) {
  PhoneArrivalRule rule;
  std::vector<std::string> sent;
  for (const TrayPush& push : pushes) {
    auto notice = rule.on_tray_state(push.state, push.text, push.window_visible);
    sent.push_back(notice ? notice->title + "|" + notice->body : "");
  }
  return sent;
}

TEST(PhoneArrivalRule, TellsOncePerArrivalWhileTheWindowIsOutOfSight) {
  struct Case {
    const char* name;
    std::vector<TrayPush> pushes;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"a phone joins over P2P",
       {{"connecting", "已就绪，等待手机接入", false}, {"p2p", "P2P 直连", false}},
       {"", "手机已接入|连接方式：P2P 直连"}},
      {"a phone joins over a relay; the panel keeps pushing the same state",
       {{"offline", "未连接", false}, {"relay", "TURN 中转", false}, {"relay", "TURN 中转", false}},
       {"", "手机已接入|连接方式：TURN 中转", ""}},
      {"already connected at the first push: the phone was there before the app",
       {{"p2p", "P2P 直连", false}, {"p2p", "P2P 直连", false}},
       {"", ""}},
      {"the window is shown when the phone joins, then hidden",
       {{"connecting", "手机接入中…", true}, {"p2p", "P2P 直连", true}, {"p2p", "P2P 直连", false}},
       {"", "", ""}},
      {"the path changes from P2P to a relay: no new arrival",
       {{"p2p", "P2P 直连", true}, {"relay", "TURN 中转", false}},
       {"", ""}},
      {"the phone leaves and comes back",
       {{"offline", "未连接", false}, {"p2p", "P2P 直连", false}, {"connecting", "已就绪，等待手机接入", false}, {"relay", "TURN 中转", false}},
       {"", "手机已接入|连接方式：P2P 直连", "", "手机已接入|连接方式：TURN 中转"}},
      {"state keys match exactly", {{"P2P", "P2P 直连", false}, {"error", "daemon 未连接", false}}, {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(notices_for(c.pushes), c.sent) << c.name;
}

TEST(MissingTrayRule, ALaunchAtLoginShowsTheWindowUnlessAHostIsThere) {
  MissingTrayRule no_answer(true);
  EXPECT_TRUE(no_answer.login_wait_over());

  MissingTrayRule without_host(true);
  without_host.host_changed(false);
  EXPECT_TRUE(without_host.login_wait_over());

  MissingTrayRule host_arrived(true);
  host_arrived.host_changed(false);
  host_arrived.host_changed(true);
  EXPECT_FALSE(host_arrived.login_wait_over());

  MissingTrayRule ordinary(false);
  ordinary.host_changed(false);
  EXPECT_FALSE(ordinary.login_wait_over());
}

TEST(MissingTrayRule, TellsHowToGetBackTheFirstTimeTheWindowHidesWithoutAHost) {
  MissingTrayRule rule(false);
  EXPECT_FALSE(rule.window_hidden()) << "the bus has not answered yet";
  rule.host_changed(true);
  EXPECT_FALSE(rule.window_hidden()) << "the tray icon is the way back";
  rule.host_changed(false);
  auto notice = rule.window_hidden();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->id, "tray-missing");
  EXPECT_EQ(notice->title, "Roamdesk 仍在运行");
  EXPECT_EQ(notice->body, "这个桌面没有托盘图标。在应用列表中再次打开 Roamdesk，即可回到主面板。");
  EXPECT_FALSE(rule.window_hidden()) << "only once";
  rule.host_changed(true);
  rule.host_changed(false);
  EXPECT_FALSE(rule.window_hidden()) << "only once, also after the host came and went";
}

}  // namespace
}  // namespace rdk
