// The pool for blocking work (HTTP to the daemon, child processes, file I/O,
// password dialogs). It starts a thread whenever no idle one can take a task, up
// to a cap far above a handful of long waits, so those never keep a short task
// waiting; beyond the cap tasks wait their turn. Idle threads retire.
//
// Every task gets a number. A task that throws, that the system refuses a thread
// for, or that is dropped when the pool is destroyed, still ends with a text:
//   "task {n} panicked with message \"{what}\"" (an exception with a message),
//   "task {n} panicked" (anything else thrown), "task {n} was cancelled" (never ran).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "core/json.h"
#include "core/result.h"

namespace rdk {

using BlockingWork = std::function<Result<Json>()>;
using BlockingDone = std::function<void(Result<Json>)>;

inline constexpr size_t kMaxBlockingThreads = 64;

class BlockingPool {
 public:
  explicit BlockingPool(std::chrono::milliseconds idle_retire = std::chrono::seconds(10),
                        size_t max_threads = kMaxBlockingThreads);
  ~BlockingPool();  // cancels queued tasks; running ones finish on their own
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs `work` on a pool thread and calls `done` there with its outcome.
  void submit(BlockingWork work, BlockingDone done);

  // Threads alive now (busy or idle); for tests and benchmarks.
  size_t thread_count() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// Runs `work` on `pool` and waits for its outcome on the calling thread.
Result<Json> run_blocking(BlockingPool& pool, BlockingWork work);

}  // namespace rdk
