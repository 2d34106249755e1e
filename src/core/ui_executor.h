// The UI thread, as the command surface sees it: a place to post closures to.
// The shell backs it with the GLib main loop; tests back it with a plain thread.
#pragma once

#include <functional>

namespace rdk {

class UiExecutor {
 public:
  virtual ~UiExecutor() = default;
  // Runs `fn` on the UI thread, later, in posting order. Callable from any thread.
  virtual void post(std::function<void()> fn) = 0;
};

}  // namespace rdk
