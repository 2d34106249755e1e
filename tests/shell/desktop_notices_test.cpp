#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/missing_tray.h"
#include "shell/link_notices.h"

namespace rdk {
namespace {

// One push of the panel, `at` seconds into the run. `asked`: the panel's count of the link
// ends the user asked for.
struct TrayPush {
  const char* state;
  const char* text;
  bool window_visible = false;
  int at = 0;
  uint32_t asked = 0;
  bool notices = true;
};

// The notices a run of tray pushes gives, as "title|body" (empty where none).
std::vector<std::string> notices_for(const std::vector<TrayPush>& pushes) {
  LinkNoticeRule rule;
  const LinkNoticeRule::Clock::time_point start{};
  std::vector<std::string> sent;
  for (const TrayPush& push : pushes) {
    const std::string_view state = push.state;
    const bool daemon_ok = state != "error";
    const bool running = daemon_ok && state != "offline";
    const TrayStateArgs args{push.state, push.text, running, daemon_ok, push.notices, std::nullopt, push.asked};
    auto notice = rule.on_tray_state(args, push.window_visible, start + std::chrono::seconds(push.at));
    sent.push_back(notice ? notice->title + "|" + notice->body : "");
  }
  return sent;
}

struct NoticeCase {
  const char* name;
  std::vector<TrayPush> pushes;
  std::vector<std::string> sent;
};

TEST(LinkNoticeRule, TellsOncePerArrivalWhileTheWindowIsOutOfSight) {
  const std::vector<NoticeCase> cases = {
      {"a phone joins over P2P",
       {{"connecting", "已就绪，等待手机接入"}, {"p2p", "P2P 直连"}},
       {"", "手机已接入|连接方式：P2P 直连"}},
      {"a phone joins over a relay; the panel keeps pushing the same state",
       {{"offline", "未连接"}, {"relay", "TURN 中转"}, {"relay", "TURN 中转"}},
       {"", "手机已接入|连接方式：TURN 中转", ""}},
      {"already connected at the first push: the phone was there before the app",
       {{"p2p", "P2P 直连"}, {"p2p", "P2P 直连"}},
       {"", ""}},
      {"the window is shown when the phone joins, then hidden",
       {{"connecting", "手机接入中…", true}, {"p2p", "P2P 直连", true}, {"p2p", "P2P 直连"}},
       {"", "", ""}},
      {"the path changes from P2P to a relay: no new arrival",
       {{"p2p", "P2P 直连", true}, {"relay", "TURN 中转"}},
       {"", ""}},
      {"state keys match exactly", {{"P2P", "P2P 直连"}, {"error", "daemon 未连接"}}, {"", ""}},
  };
  for (const NoticeCase& c : cases) EXPECT_EQ(notices_for(c.pushes), c.sent) << c.name;
}

TEST(LinkNoticeRule, TellsALinkThatDropsByItselfOnceInThirtySeconds) {
  const std::string lost = "手机连接已断开|";
  const std::vector<NoticeCase> cases = {
      {"the phone leaves: the body is the new status",
       {{"p2p", "P2P 直连"}, {"connecting", "已就绪，等待手机接入", false, 5}},
       {"", lost + "已就绪，等待手机接入"}},
      {"the data plane stops by itself",
       {{"relay", "TURN 中转"}, {"offline", "未连接", false, 5}},
       {"", lost + "未连接"}},
      {"the background service stops answering while the data plane ran",
       {{"p2p", "P2P 直连"}, {"error", "daemon 未连接", false, 5}},
       {"", lost + "后台服务已停止响应，手机连接随之断开"}},
      {"a flap inside 30 s: one lost notice, the joined one after it as ever",
       {{"p2p", "P2P 直连"}, {"connecting", "已就绪，等待手机接入", false, 1}, {"p2p", "P2P 直连", false, 10},
        {"connecting", "已就绪，等待手机接入", false, 30}, {"offline", "未连接", false, 40}},
       {"", lost + "已就绪，等待手机接入", "手机已接入|连接方式：P2P 直连", "", ""}},
      {"a drop 30 s after the last one told is told again",
       {{"p2p", "P2P 直连"}, {"offline", "未连接", false, 1}, {"p2p", "P2P 直连", false, 2},
        {"offline", "未连接", false, 31}},
       {"", lost + "未连接", "手机已接入|连接方式：P2P 直连", lost + "未连接"}},
      {"the window is shown at the drop",
       {{"p2p", "P2P 直连"}, {"offline", "未连接", true}, {"offline", "未连接"}},
       {"", "", ""}},
      {"a link that was never up drops nothing",
       {{"connecting", "连接中…"}, {"offline", "未连接"}, {"error", "daemon 未连接"}},
       {"", "", ""}},
  };
  for (const NoticeCase& c : cases) EXPECT_EQ(notices_for(c.pushes), c.sent) << c.name;
}

TEST(LinkNoticeRule, ADropTheUserAskedForIsNoNews) {
  const std::vector<NoticeCase> cases = {
      {"a disconnect (panel or tray), counted before the drop shows",
       {{"p2p", "P2P 直连"}, {"p2p", "P2P 直连", false, 1, 1}, {"offline", "未连接", false, 2, 1}},
       {"", "", ""}},
      {"a sign-out while the phone stays a while, counted in the push of the drop",
       {{"relay", "TURN 中转"}, {"relay", "TURN 中转", false, 1, 1}, {"relay", "TURN 中转", false, 60, 1},
        {"connecting", "已就绪，等待手机接入", false, 90, 1}},
       {"", "", "", ""}},
      {"after the phone came back, a drop by itself is told again",
       {{"p2p", "P2P 直连", false, 0, 0}, {"offline", "未连接", false, 1, 1}, {"p2p", "P2P 直连", false, 40, 1},
        {"offline", "未连接", false, 80, 1}},
       {"", "", "手机已接入|连接方式：P2P 直连", "手机连接已断开|未连接"}},
      {"a disconnect asked while no phone was there does not silence the next link's drop",
       {{"connecting", "已就绪，等待手机接入", false, 0, 1}, {"p2p", "P2P 直连", false, 1, 1},
        {"offline", "未连接", false, 2, 1}},
       {"", "手机已接入|连接方式：P2P 直连", "手机连接已断开|未连接"}},
  };
  for (const NoticeCase& c : cases) EXPECT_EQ(notices_for(c.pushes), c.sent) << c.name;
}

TEST(LinkNoticeRule, NoticesOffSilenceBothKinds) {
  std::vector<TrayPush> pushes = {{"connecting", "手机接入中…"}, {"p2p", "P2P 直连"}, {"offline", "未连接", false, 5}};
  for (TrayPush& push : pushes) push.notices = false;
  EXPECT_EQ(notices_for(pushes), (std::vector<std::string>{"", "", ""}));
  pushes.push_back({"p2p", "P2P 直连", false, 50});
  EXPECT_EQ(notices_for(pushes).back(), "手机已接入|连接方式：P2P 直连") << "on again: the next arrival is told";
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
