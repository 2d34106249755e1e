#include "platform/linux/linux_ui_executor.h"

#include <glib.h>

namespace rdk {

void LinuxUiExecutor::post(std::function<void()> fn) {
  // Idle sources of one priority run in the order they were added.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace rdk
