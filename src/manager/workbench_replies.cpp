#include "manager/workbench_replies.h"

namespace rdk::manager {

bool may_reuse(const ReplyMoment& taken, const ReplyMoment& now, std::optional<ReplyClock::time_point> shown_since) {
  // A start shows its component progress on every poll.
  if (now.commands.running()) return false;
  // A start, stop, scan or telemetry change ran since.
  if (now.commands != taken.commands) return false;
  // The settings were written, or the port's listener came, went or was opened
  // again, by this app's manager or by anyone else.
  if (!now.facts || now.facts != taken.facts) return false;
  // The system slept since: the steady clock below stood still meanwhile.
  if (now.wakes != taken.wakes) return false;
  // What the facts cannot see (a hung workbench, a provider in the environment)
  // shows within the age limit; sooner while someone looks, and what someone
  // finds on showing the window is at most a minute old.
  const ReplyClock::duration age = now.time - taken.time;
  if (!shown_since) return age < kReplyMaxAgeHidden;
  if (taken.time < *shown_since) return age < kReplyMaxAgeOnShow;
  return age < kReplyMaxAgeShown;
}

ReplyMoment WorkbenchReplies::moment() const {
  // Commands before facts: a command that starts after this reading counts as
  // one since, even when the facts already show what it did.
  const WorkbenchCommands commands = sources_.commands();
  return {sources_.now(), commands, sources_.facts(), sources_.wakes()};
}

Result<Json> WorkbenchReplies::read(const std::string& sub_command) {
  // Taken before the run: whatever happens during it makes the reply stale.
  const ReplyMoment now = moment();
  {
    std::lock_guard lock(mutex_);
    auto kept = kept_.find(sub_command);
    if (kept != kept_.end() && may_reuse(kept->second.taken, now, sources_.window_shown_since())) {
      return kept->second.reply;
    }
  }
  Result<Json> reply = sources_.run({sub_command});
  std::lock_guard lock(mutex_);
  if (reply) {
    kept_.insert_or_assign(sub_command, Kept{reply.value(), now});
  } else {
    // A failure is shown as it is; the next poll asks again.
    kept_.erase(sub_command);
  }
  return reply;
}

}  // namespace rdk::manager
