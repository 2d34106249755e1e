// A UI thread for tests: one thread that runs posted closures in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/ui_executor.h"

namespace rdk::test {

class ThreadUiExecutor : public UiExecutor {
 public:
  ThreadUiExecutor() : thread_([this] { loop(); }) {}
  ~ThreadUiExecutor() override {
    post([this] { stopping_ = true; });
    thread_.join();
  }

  void post(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    wake_.notify_one();
  }

  bool on_ui_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Runs `fn` on the UI thread and waits for it.
  template <class Fn>
  auto run(Fn fn) {
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    post([&task] { task(); });
    return result.get();
  }

 private:
  void loop() {
    while (!stopping_) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !queue_.empty(); });
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace rdk::test
