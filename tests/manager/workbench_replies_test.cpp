#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "manager/workbench_replies.h"
#include "manager_test_support.h"

namespace rdk::manager {
namespace {

using namespace std::chrono_literals;

const WorkbenchFacts kFacts{FileIdentity{1, 2, 30, 40, 50}, {{1000, 77}}};

ReplyMoment at(ReplyClock::duration since_start, WorkbenchCommands commands = {4, 4},
               std::optional<WorkbenchFacts> facts = kFacts) {
  return {ReplyClock::time_point(since_start), commands, std::move(facts)};
}

using ShownSince = std::optional<ReplyClock::time_point>;
const ShownSince kHidden;
const ShownSince kShownAllAlong = ReplyClock::time_point(0s);

TEST(ReplyReuseRule, AllowsOnlyWhileNothingChangedAndTheReplyIsYoung) {
  const ReplyMoment taken = at(0s);
  WorkbenchFacts edited = kFacts;
  edited.config->changed_ns += 1;
  WorkbenchFacts reopened = kFacts;
  reopened.listeners[0].socket += 1;
  WorkbenchFacts closed = kFacts;
  closed.listeners.clear();
  struct Case {
    const char* what;
    ReplyMoment now;
    ShownSince shown_since;
    bool reused;
  } cases[] = {
      {"nothing happened, shown", at(299s), kShownAllAlong, true},
      {"too old while shown", at(300s), kShownAllAlong, false},
      {"nothing happened, hidden", at(599s), kHidden, true},
      {"too old while hidden", at(600s), kHidden, false},
      {"taken before the window showed", at(59s), ReplyClock::time_point(50s), true},
      {"a minute old, taken before the window showed", at(60s), ReplyClock::time_point(50s), false},
      {"a workbench command ran since", at(1s, {5, 5}), kShownAllAlong, false},
      {"a workbench command runs", at(1s, {5, 4}), kShownAllAlong, false},
      {"config.json written", at(1s, {4, 4}, edited), kShownAllAlong, false},
      {"config.json removed", at(1s, {4, 4}, WorkbenchFacts{std::nullopt, kFacts.listeners}), kShownAllAlong, false},
      {"the listener opened again", at(1s, {4, 4}, reopened), kShownAllAlong, false},
      {"nothing listens any more", at(1s, {4, 4}, closed), kShownAllAlong, false},
      {"the listeners cannot be read", at(1s, {4, 4}, std::nullopt), kShownAllAlong, false},
      {"the system slept since (its steady clock stood still)", {ReplyClock::time_point(1s), {4, 4}, kFacts, 1},
       kHidden, false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_reuse(taken, c.now, c.shown_since), c.reused) << c.what;
  EXPECT_FALSE(may_reuse(at(0s, {4, 4}, std::nullopt), at(1s, {4, 4}, std::nullopt), kShownAllAlong))
      << "facts unknown when taken and now";
}

// A keeper over a counting stand-in for the manager, a settable clock and facts.
class KeptReplies : public testing::Test {
 protected:
  WorkbenchReplies replies_{{
      .facts = [this] { return facts_; },
      .window_shown_since = [this] { return shown_since_; },
      .run =
          [this](const std::vector<std::string>& args) -> Result<Json> {
        runs_.push_back(args.at(0));
        if (fail_) return Failure{"工作台无响应"};
        return Json{{"run", runs_.size()}};
      },
      .commands = [] { return WorkbenchCommands{}; },
      .now = [this] { return now_; },
  }};
  std::vector<std::string> runs_;
  std::optional<WorkbenchFacts> facts_ = kFacts;
  ShownSince shown_since_ = kShownAllAlong;
  bool fail_ = false;
  ReplyClock::time_point now_{};
};

TEST_F(KeptReplies, EachSubCommandKeepsItsOwnLastReply) {
  EXPECT_EQ(replies_.read("status").value()["run"], 1);
  EXPECT_EQ(replies_.read("config").value()["run"], 2);
  now_ += 30s;
  EXPECT_EQ(replies_.read("status").value()["run"], 1);
  EXPECT_EQ(replies_.read("config").value()["run"], 2);
  facts_->listeners.clear();
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
  EXPECT_EQ(runs_, (std::vector<std::string>{"status", "config", "status"}));
}

TEST_F(KeptReplies, AFailureIsNotKept) {
  ASSERT_TRUE(replies_.read("status"));
  fail_ = true;
  now_ += kReplyMaxAgeShown;
  EXPECT_EQ(replies_.read("status").error(), "工作台无响应");
  fail_ = false;
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
}

// Hidden, a reply serves ten minutes; shown, five; on show, one from before is
// handed out only while it is younger than a minute.
TEST_F(KeptReplies, OnShowNoReplyOlderThanAMinuteIsHandedOut) {
  shown_since_ = kHidden;
  ASSERT_TRUE(replies_.read("status"));
  now_ += 5min;
  EXPECT_EQ(replies_.read("status").value()["run"], 1);
  shown_since_ = now_;
  EXPECT_EQ(replies_.read("status").value()["run"], 2);
  now_ += 4min;
  EXPECT_EQ(replies_.read("status").value()["run"], 2);
  now_ += 1min;
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
  shown_since_ = kHidden;
  now_ += 30s;
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
  shown_since_ = now_;
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
  now_ += 30s;
  EXPECT_EQ(replies_.read("status").value()["run"], 4);
}

// Counted by the runner itself, so the tray's start counts as much as the panel's.
TEST(WorkbenchCommandCount, CountsEveryRunButStatusAndConfig) {
  ASSERT_TRUE(std::filesystem::exists(test::node22()));
  test::TempHome home;
  test::ResourceDir resources;
  resources.install_script("console.log('{}')");
  WorkbenchManager manager{platform()};
  ASSERT_TRUE(manager.run({"status"}));
  ASSERT_TRUE(manager.run({"config"}));
  EXPECT_EQ(manager.commands(), WorkbenchCommands{});
  for (auto args : {std::vector<std::string>{"start"}, {"stop"}, {"scan"}, {"telemetry", "on"}}) {
    ASSERT_TRUE(manager.run(args));
  }
  EXPECT_EQ(manager.commands(), (WorkbenchCommands{4, 4}));
}

}  // namespace
}  // namespace rdk::manager
