#include "core/blocking_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <exception>
#include <mutex>
#include <thread>

#include "core/heap.h"
#include "core/log.h"

namespace rdk {

namespace {

struct Task {
  uint64_t number;
  BlockingWork work;
  BlockingDone done;
};

// What the pool's tasks free is handed back to the system at most this often:
// often enough that hours of polls leave no trace, rarely enough to cost nothing.
constexpr std::chrono::seconds kHeapReturnPeriod{60};

std::string task_name(uint64_t number) { return "task " + std::to_string(number); }

Failure cancelled(uint64_t number) { return Failure{task_name(number) + " was cancelled"}; }

// Bodies report their failures as texts; an exception that still escapes one is
// a fault of this program, told to the user as such rather than as a crash. The
// message is quoted as a JSON string, so its own quotes and line breaks stay visible.
Result<Json> run_guarded(const Task& task) {
  try {
    return task.work();
  } catch (const std::exception& e) {
    const std::string message = Json(e.what()).dump(-1, ' ', false, Json::error_handler_t::replace);
    return Failure{task_name(task.number) + " panicked with message " + message};
  } catch (...) {
    return Failure{task_name(task.number) + " panicked"};
  }
}

}  // namespace

// Shared with the threads, so that a thread still busy when the pool goes away
// keeps what it touches alive.
struct BlockingPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> queue;
  size_t threads = 0;
  size_t idle = 0;
  size_t max_threads;
  bool stopping = false;
  uint64_t next_number = 1;
  std::chrono::milliseconds idle_retire;
  std::chrono::steady_clock::time_point heap_returned = std::chrono::steady_clock::now();

  // Called with the lock held, after a task.
  bool heap_return_due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - heap_returned < kHeapReturnPeriod) return false;
    heap_returned = now;
    return true;
  }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      bool woke = wake.wait_for(lock, idle_retire, [this] { return stopping || !queue.empty(); });
      --idle;
      if (!woke || stopping) break;
      Task task = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      Result<Json> outcome = run_guarded(task);
      task.done(std::move(outcome));
      lock.lock();
      if (heap_return_due()) {
        lock.unlock();
        return_free_heap_pages();
        lock.lock();
      }
    }
    --threads;
  }
};

BlockingPool::BlockingPool(std::chrono::milliseconds idle_retire, size_t max_threads)
    : shared_(std::make_shared<Shared>()) {
  shared_->idle_retire = idle_retire;
  shared_->max_threads = max_threads;
}

BlockingPool::~BlockingPool() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->queue);
  }
  shared_->wake.notify_all();
  for (auto& task : dropped) {
    task.done(cancelled(task.number));
  }
}

// A task that needs a new thread which the system refuses (threads or memory
// exhausted) is cancelled at once rather than left for threads that may be busy
// with long waits; the system's reason goes to the log.
void BlockingPool::submit(BlockingWork work, BlockingDone done) {
  std::unique_lock lock(shared_->mutex);
  shared_->queue.push_back({shared_->next_number++, std::move(work), std::move(done)});
  if (shared_->idle < shared_->queue.size() && shared_->threads < shared_->max_threads) {
    try {
      std::thread([shared = shared_] { shared->loop(); }).detach();
      ++shared_->threads;
    } catch (const std::exception& e) {
      Task refused = std::move(shared_->queue.back());
      shared_->queue.pop_back();
      lock.unlock();
      log::warning("command", task_name(refused.number) + " cancelled: no thread for it: " + e.what());
      refused.done(cancelled(refused.number));
      return;
    }
  }
  lock.unlock();
  shared_->wake.notify_one();
}

size_t BlockingPool::thread_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->threads;
}

Result<Json> run_blocking(BlockingPool& pool, BlockingWork work) {
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  pool.submit(std::move(work), [promise](Result<Json> outcome) { promise->set_value(std::move(outcome)); });
  return future.get();
}

}  // namespace rdk
