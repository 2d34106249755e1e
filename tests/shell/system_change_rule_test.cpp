#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/system_change_rule.h"

namespace rdk {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// One report to the rule at a time after the start (steady clock); `slept` is how far the
// wall clock has run ahead of it by then, as it does across a sleep. `burst_end` is the
// owner's timer, set for when the rule says a burst ends.
struct Step {
  enum Kind { sleep, wake, network, poll, burst_end } kind;
  milliseconds at;
  milliseconds slept = 0ms;
};

// What each step tells the panel ("" for nothing), from a fake clock.
std::vector<std::string> told(const std::vector<Step>& steps) {
  const SystemMoment start{std::chrono::steady_clock::time_point(1000h),
                           std::chrono::system_clock::time_point(std::chrono::hours(490'000))};
  SystemChangeRule rule(start);
  std::vector<std::string> out;
  for (const Step& step : steps) {
    const SystemMoment at{start.steady + step.at, start.wall + step.at + step.slept};
    std::optional<SystemChange> change;
    switch (step.kind) {
      case Step::sleep:
        change = rule.on_event(SystemEvent::going_to_sleep, at);
        break;
      case Step::wake:
        change = rule.on_event(SystemEvent::woke, at);
        break;
      case Step::network:
        change = rule.on_event(SystemEvent::network_changed, at);
        break;
      case Step::poll:
        change = rule.on_status_poll(at);
        break;
      case Step::burst_end: {
        const auto due = rule.burst_end();
        change = rule.on_burst_end(at);
        if (change) {
          EXPECT_EQ(due, at.steady) << "told at the end the rule named";
        }
        break;
      }
    }
    out.push_back(change ? system_change_name(*change) : "");
  }
  return out;
}

using V = std::vector<std::string>;

TEST(SystemChangeRule, NetworkChangesCountOncePerTwoSecondsAndNotAtTheStart) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    V expected;
  } cases[] = {
      {"the monitor's first report, and others in the first 2 s",
       {{Step::network, 100ms}, {Step::network, 1900ms}, {Step::network, 5s}},
       {"", "", "network"}},
      {"a burst counts once, the next change 2 s after the one told counts again",
       {{Step::network, 10s}, {Step::network, 10100ms}, {Step::network, 11900ms}, {Step::network, 12s}},
       {"network", "", "", "network"}},
      {"ten changes within a second",
       {{Step::network, 10s}, {Step::network, 10100ms}, {Step::network, 10200ms}, {Step::network, 10300ms},
        {Step::network, 10400ms}, {Step::network, 10500ms}, {Step::network, 10600ms}, {Step::network, 10700ms},
        {Step::network, 10800ms}, {Step::network, 10900ms}},
       {"network", "", "", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(told(c.steps), c.expected) << c.what;
}

// A burst is told at its first change and once more when its 2 s are over, so the
// panel sees where the network settled; a burst of one change costs nothing more.
TEST(SystemChangeRule, ABurstIsToldAgainWhenItEnds) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    V expected;
  } cases[] = {
      {"down and up again within 2 s",
       {{Step::network, 10s}, {Step::network, 10300ms}, {Step::burst_end, 12s}, {Step::network, 15s}},
       {"network", "", "network", "network"}},
      {"one change: nothing at the end",
       {{Step::network, 10s}, {Step::burst_end, 12s}},
       {"network", ""}},
      {"ten changes within a second: one at once, one at the end",
       {{Step::network, 10s}, {Step::network, 10100ms}, {Step::network, 10500ms}, {Step::network, 10900ms},
        {Step::burst_end, 12s}, {Step::burst_end, 14s}},
       {"network", "", "", "", "network", ""}},
      {"a change keeps coming: told at most every 2 s, the end of each burst included",
       {{Step::network, 10s}, {Step::network, 11500ms}, {Step::burst_end, 12s}, {Step::network, 13s},
        {Step::burst_end, 14s}, {Step::network, 14500ms}, {Step::burst_end, 16s}},
       {"network", "", "network", "", "network", "", "network"}},
      {"a timer that runs early tells nothing",
       {{Step::network, 10s}, {Step::network, 10300ms}, {Step::burst_end, 11s}, {Step::burst_end, 12s}},
       {"network", "", "", "network"}},
      {"the start's reports stay quiet",
       {{Step::network, 100ms}, {Step::network, 1900ms}, {Step::burst_end, 2s}},
       {"", "", ""}},
      {"the network settling after a wake is told at the end of its burst",
       {{Step::sleep, 10s}, {Step::wake, 20s, 1h}, {Step::network, 20500ms, 1h}, {Step::burst_end, 22s, 1h}},
       {"sleep", "wake", "", "network"}},
      {"going to sleep drops what was held back: the wake covers it",
       {{Step::network, 10s}, {Step::network, 10300ms}, {Step::sleep, 11s}, {Step::burst_end, 12s}},
       {"network", "", "sleep", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(told(c.steps), c.expected) << c.what;
}

TEST(SystemChangeRule, NothingWhileGoingToSleepAndOneWakeAfterIt) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    V expected;
  } cases[] = {
      {"logind: the network falls and a poll runs before its word of the wake",
       {{Step::sleep, 10s},
        {Step::network, 10100ms},
        {Step::sleep, 10200ms},
        {Step::poll, 10300ms, 1h},
        {Step::wake, 10400ms, 1h},
        {Step::network, 11s, 1h},
        {Step::network, 13s, 1h},
        {Step::poll, 15s, 1h}},
       {"sleep", "", "", "", "wake", "", "network", ""}},
      {"a sleep that never came: the wake is told all the same",
       {{Step::sleep, 10s}, {Step::wake, 10500ms}, {Step::poll, 15s}},
       {"sleep", "wake", ""}},
      {"no logind: the wall clock ran ahead between two polls",
       {{Step::poll, 5s}, {Step::poll, 10s, 31s}, {Step::network, 11s, 31s}, {Step::poll, 15s, 31s}},
       {"", "wake", "", ""}},
      {"no logind: 30 s ahead is no sleep, nor a clock set back",
       {{Step::poll, 5s}, {Step::poll, 10s, 30s}, {Step::poll, 15s, -1h}, {Step::poll, 20s, -1h}},
       {"", "", "", ""}},
      {"no logind: a poll that comes late, its clocks in step, is no sleep",
       {{Step::poll, 5s}, {Step::poll, 125s}},
       {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(told(c.steps), c.expected) << c.what;
}

}  // namespace
}  // namespace rdk
