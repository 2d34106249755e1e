// Whether a window is on screen (shown and not minimised), followed through its
// signals on the UI thread; `visible` and `shown_since` may be read from any thread.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>

namespace rdk {

class GtkWindowVisibility {
 public:
  // `on_hidden` runs on the UI thread each time the window is hidden.
  GtkWindowVisibility(GtkWindow* window, std::function<void()> on_hidden);

  bool visible() const { return shown_since_ != kNotShown; }
  // When the window last came on screen, while it still is.
  std::optional<std::chrono::steady_clock::time_point> shown_since() const;

 private:
  void update();

  GtkWindow* window_;
  std::function<void()> on_hidden_;
  // Steady-clock ticks when the window last became visible, or kNotShown.
  using Ticks = std::chrono::steady_clock::rep;
  static constexpr Ticks kNotShown = std::numeric_limits<Ticks>::min();
  std::atomic<Ticks> shown_since_ = kNotShown;
};

}  // namespace rdk
