// Whether the session has a StatusNotifier host, the thing that shows tray icons,
// followed as the watcher comes and goes and as hosts register with it.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "core/g_ptr.h"

namespace rdk {

class TrayHostWatch {
 public:
  // `on_change` runs on the UI thread with every answer: the first one soon after
  // construction, then one whenever the host may have come or gone.
  explicit TrayHostWatch(std::function<void(bool present)> on_change);
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

 private:
  static void on_watcher_appeared(GDBusConnection* bus, const char* name, const char* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection* bus, const char* name, gpointer self);
  void ask_for_host();
  void stop_listening();

  std::function<void(bool)> on_change_;
  g_ptr<GCancellable> reaching_{g_cancellable_new()};
  unsigned name_watch_ = 0;
  g_ptr<GDBusConnection> bus_;
  unsigned signals_ = 0;
  g_ptr<GCancellable> asking_;
};

}  // namespace rdk
