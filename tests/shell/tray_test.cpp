#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/tray_items.h"
#include "shell/tray_model.h"

namespace rdk {
namespace {

uint8_t alpha_at(const std::vector<uint8_t>& dot, int row, int column) { return dot[(row * 36 + column) * 4 + 3]; }

TEST(StatusDot, DrawsADiscWithAOnePixelSoftEdge) {
  const std::vector<uint8_t> dot = status_dot({10, 138, 95});
  ASSERT_EQ(dot.size(), 5184u);
  EXPECT_EQ(alpha_at(dot, 17, 17), 255);
  EXPECT_EQ(alpha_at(dot, 0, 0), 0);
  EXPECT_EQ(alpha_at(dot, 17, 1), 0);
  EXPECT_EQ(alpha_at(dot, 17, 2), 0);
  EXPECT_EQ(alpha_at(dot, 17, 3), 252);
  for (size_t i = 0; i < dot.size(); i += 4) {
    ASSERT_EQ(dot[i], 10);
    ASSERT_EQ(dot[i + 1], 138);
    ASSERT_EQ(dot[i + 2], 95);
  }
}

TEST(StatusColor, MatchesTheStateKeyExactly) {
  EXPECT_EQ(status_color("p2p"), (Rgb{10, 138, 95}));
  EXPECT_EQ(status_color("relay"), (Rgb{123, 201, 111}));
  EXPECT_EQ(status_color("connecting"), (Rgb{178, 106, 0}));
  EXPECT_EQ(status_color("error"), (Rgb{255, 107, 74}));
  for (const char* grey : {"offline", "P2P", "", "p2p "}) EXPECT_EQ(status_color(grey), (Rgb{102, 102, 102})) << grey;
}

TEST(TrayMenu, ListsTheItemsWithTheirStartStates) {
  std::vector<std::string> shown;
  for (const TrayMenuEntry& e : tray_menu()) {
    shown.push_back(std::string(e.id) + "|" + std::string(e.text) + "|" + (e.enabled ? "on" : "off"));
  }
  EXPECT_THAT(shown, testing::ElementsAre("status|状态：未连接|off", "||off", "connect|连接|on", "disconnect|断开|off",
                                          "console|打开工作台|on", "||off", "open|打开主面板|on", "quit|退出|on"));
}

// Records what update_tray did to the items, and can fail or throw on demand.
struct Recorder {
  std::vector<std::string> log;
  std::vector<TrayImage> images;  // what the icon was set to show
  std::string fail_on;
  bool throw_on_text = false;
};

class RecordingItem : public TrayMenuItem {
 public:
  RecordingItem(Recorder& r, std::string name) : r_(r), name_(std::move(name)) {}
  Status set_image(const std::vector<uint8_t>& rgba, int size) override {
    return note("image " + std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]) +
                " " + std::to_string(size));
  }
  Status set_text(const std::string& text) override {
    if (r_.throw_on_text) throw std::runtime_error("menu gone");
    return note("text " + text);
  }
  Status set_enabled(bool enabled) override { return note(enabled ? "enabled" : "disabled"); }

 private:
  Status note(std::string what) {
    std::string entry = name_ + " " + what;
    if (!r_.fail_on.empty() && entry.starts_with(r_.fail_on)) return Failure{"cannot " + entry};
    r_.log.push_back(entry);
    return {};
  }
  Recorder& r_;
  std::string name_;
};

class RecordingIcon : public TrayIcon {
 public:
  explicit RecordingIcon(Recorder& r) : r_(r) {}
  Status set_visible(bool) override { return {}; }
  Status set_image(TrayImage image) override { return r_.images.push_back(image), Status{}; }

 private:
  Recorder& r_;
};

SharedTrayItems items_for(Recorder& r) {
  return SharedTrayItems(TrayItems{std::make_unique<RecordingIcon>(r), std::make_unique<RecordingItem>(r, "status"),
                                   std::make_unique<RecordingItem>(r, "connect"),
                                   std::make_unique<RecordingItem>(r, "disconnect"), std::nullopt});
}

TrayStateArgs tray_args(const char* state, const char* text, bool connected, bool daemon_ok) {
  TrayStateArgs args;
  args.state = state;
  args.status_text = text;
  args.data_plane_up = connected;
  args.daemon_ok = daemon_ok;
  return args;
}

TEST(TrayImage, ShowsTheStateOnlyWhenAsked) {
  using enum TrayImage;
  const std::pair<const char*, TrayImage> states[] = {
      {"p2p", Connected}, {"relay", Connected}, {"connecting", Connecting}, {"offline", Offline},
      {"error", Offline}, {"P2P", Offline},     {"", Offline}};
  for (const auto& [state, image] : states) {
    EXPECT_EQ(tray_image(state, true), image) << state;
    EXPECT_EQ(tray_image(state, false), Brand) << state;
  }
}

// The icon follows the state while the setting is on, and changes only when its image does.
TEST(UpdateTray, SetsTheIconsImageWhenItChanges) {
  using enum TrayImage;
  Recorder r;
  SharedTrayItems items = items_for(r);
  auto push = [&](const char* state, std::optional<bool> shows_state) {
    TrayStateArgs args = tray_args(state, state, false, true);
    args.tray_shows_state = shows_state;
    ASSERT_TRUE(update_tray(items, args));
  };
  push("connecting", std::nullopt);
  push("p2p", false);
  EXPECT_EQ(r.images, std::vector<TrayImage>{Brand}) << "off: the app's image whatever the state";
  push("p2p", true);
  push("relay", true);
  push("connecting", true);
  push("offline", true);
  push("error", true);
  push("error", false);
  EXPECT_EQ(r.images, (std::vector<TrayImage>{Brand, Connected, Connecting, Offline, Brand}));
}

TEST(UpdateTray, SetsTheStatusLineAndTheEnabledStates) {
  struct Case {
    bool daemon_ok, connected;
    const char *connect, *disconnect;
  } cases[] = {{false, false, "disabled", "disabled"},
               {false, true, "disabled", "disabled"},
               {true, false, "enabled", "disabled"},
               {true, true, "disabled", "enabled"}};
  for (const Case& c : cases) {
    Recorder r;
    SharedTrayItems items = items_for(r);
    ASSERT_TRUE(update_tray(items, tray_args("relay", "中继", c.connected, c.daemon_ok)));
    EXPECT_THAT(r.log, testing::ElementsAre("status image 123,201,111 36", "status text 状态：中继",
                                            std::string("connect ") + c.connect,
                                            std::string("disconnect ") + c.disconnect));
  }
}

TEST(UpdateTray, ShowsAnEmptyStatusTextAsIs) {
  Recorder r;
  SharedTrayItems items = items_for(r);
  ASSERT_TRUE(update_tray(items, tray_args("P2P", "", false, true)));
  EXPECT_EQ(r.log[0], "status image 102,102,102 36");
  EXPECT_EQ(r.log[1], "status text 状态：");
}

TEST(UpdateTray, StopsAtTheFirstFailingChangeAndKeepsWhatWasDone) {
  Recorder r;
  r.fail_on = "connect";
  SharedTrayItems items = items_for(r);
  Status s = update_tray(items, tray_args("p2p", "P2P", true, true));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "cannot connect disabled");
  EXPECT_THAT(r.log, testing::ElementsAre("status image 10,138,95 36", "status text 状态：P2P"));
}

// The panel repeats its state with every poll: only what changed is redrawn, and
// a failed update is redone in full by the next one.
TEST(UpdateTray, RedrawsOnlyWhatChanged) {
  Recorder r;
  SharedTrayItems items = items_for(r);
  ASSERT_TRUE(update_tray(items, tray_args("p2p", "P2P 直连", true, true)));
  r.log.clear();
  ASSERT_TRUE(update_tray(items, tray_args("p2p", "P2P 直连", true, true)));
  EXPECT_THAT(r.log, testing::IsEmpty());
  ASSERT_TRUE(update_tray(items, tray_args("relay", "P2P 直连", true, true)));
  ASSERT_TRUE(update_tray(items, tray_args("relay", "中继", true, true)));
  ASSERT_TRUE(update_tray(items, tray_args("relay", "中继", false, true)));
  EXPECT_THAT(r.log, testing::ElementsAre("status image 123,201,111 36", "status text 状态：中继", "connect enabled",
                                          "disconnect disabled"));

  r.log.clear();
  r.fail_on = "status text";
  ASSERT_FALSE(update_tray(items, tray_args("error", "daemon 未连接", false, false)));
  r.fail_on.clear();
  ASSERT_TRUE(update_tray(items, tray_args("error", "daemon 未连接", false, false)));
  EXPECT_THAT(r.log, testing::ElementsAre("status image 255,107,74 36", "status image 255,107,74 36",
                                          "status text 状态：daemon 未连接", "connect disabled", "disconnect disabled"));
}

TEST(UpdateTray, AHolderThatFailedPoisonsTheLock) {
  Recorder r;
  r.throw_on_text = true;
  SharedTrayItems items = items_for(r);
  EXPECT_THROW((void)update_tray(items, tray_args("p2p", "P2P", true, true)), std::runtime_error);
  r.throw_on_text = false;
  Status s = update_tray(items, tray_args("p2p", "P2P", true, true));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace rdk
