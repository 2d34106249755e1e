// The UI thread of the Linux shell: closures run from the default GLib main context.
#pragma once

#include "core/ui_executor.h"

namespace rdk {

class LinuxUiExecutor : public UiExecutor {
 public:
  void post(std::function<void()> fn) override;
};

}  // namespace rdk
