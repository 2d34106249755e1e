#include "platform/page_load.h"

namespace rdk {

void ConsolePageLoad::started(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (error_page_next_) {
    error_page_next_ = false;
    return;
  }
  started_at_ = now;
  finished_ = false;
  failed_ = false;
}

void ConsolePageLoad::failed() {
  std::lock_guard lock(mutex_);
  failed_ = true;
  error_page_next_ = true;
}

void ConsolePageLoad::finished() {
  std::lock_guard lock(mutex_);
  finished_ = true;
}

bool ConsolePageLoad::loaded() const {
  std::lock_guard lock(mutex_);
  return finished_ && !failed_;
}

bool ConsolePageLoad::failed_or_stuck(Clock::duration stuck_after, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  return failed_ || (!finished_ && now - started_at_ >= stuck_after);
}

}  // namespace rdk
