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
    bool window_shown;
    bool reused;
  } cases[] = {
      {"nothing happened, shown", at(59s), true, true},
      {"too old while shown", at(60s), true, false},
      {"nothing happened, hidden", at(599s), false, true},
      {"too old while hidden", at(600s), false, false},
      {"a workbench command ran since", at(1s, {5, 5}), true, false},
      {"a workbench command runs", at(1s, {5, 4}), true, false},
      {"config.json written", at(1s, {4, 4}, edited), true, false},
      {"config.json removed", at(1s, {4, 4}, WorkbenchFacts{std::nullopt, kFacts.listeners}), true, false},
      {"the listener opened again", at(1s, {4, 4}, reopened), true, false},
      {"nothing listens any more", at(1s, {4, 4}, closed), true, false},
      {"the listeners cannot be read", at(1s, {4, 4}, std::nullopt), true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_reuse(taken, c.now, c.window_shown), c.reused) << c.what;
  EXPECT_FALSE(may_reuse(at(0s, {4, 4}, std::nullopt), at(1s, {4, 4}, std::nullopt), true))
      << "facts unknown when taken and now";
}

// A keeper over a counting stand-in for the manager, a settable clock and facts.
class KeptReplies : public testing::Test {
 protected:
  WorkbenchReplies replies_{{
      .facts = [this] { return facts_; },
      .window_shown = [this] { return shown_; },
      .run =
          [this](const std::vector<std::string>& args) -> Result<Json> {
        runs_.push_back(args.at(0));
        if (fail_) return Failure{"工作台无响应"};
        return Json{{"run", runs_.size()}};
      },
      .now = [this] { return now_; },
  }};
  std::vector<std::string> runs_;
  std::optional<WorkbenchFacts> facts_ = kFacts;
  bool shown_ = true;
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
  now_ += 60s;
  EXPECT_EQ(replies_.read("status").error(), "工作台无响应");
  fail_ = false;
  EXPECT_EQ(replies_.read("status").value()["run"], 3);
}

TEST_F(KeptReplies, AShownWindowAsksForNewerRepliesThanAHiddenOne) {
  shown_ = false;
  ASSERT_TRUE(replies_.read("status"));
  now_ += 5min;
  EXPECT_EQ(replies_.read("status").value()["run"], 1);
  shown_ = true;
  EXPECT_EQ(replies_.read("status").value()["run"], 2);
}

// Counted by the runner itself, so the tray's start counts as much as the panel's.
TEST(WorkbenchCommandCount, CountsEveryRunButStatusAndConfig) {
  ASSERT_TRUE(std::filesystem::exists(test::node22()));
  test::TempHome home;
  test::ResourceDir resources;
  resources.install_script("console.log('{}')");
  const WorkbenchCommands before = workbench_commands();
  ASSERT_TRUE(run_manager({"status"}));
  ASSERT_TRUE(run_manager({"config"}));
  EXPECT_EQ(workbench_commands(), before);
  for (auto args : {std::vector<std::string>{"start"}, {"stop"}, {"scan"}, {"telemetry", "on"}}) {
    ASSERT_TRUE(run_manager(args));
  }
  EXPECT_EQ(workbench_commands(), (WorkbenchCommands{before.started + 4, before.ended + 4}));
}

}  // namespace
}  // namespace rdk::manager
