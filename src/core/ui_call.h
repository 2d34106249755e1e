// Runs a closure on the UI thread and waits for its value on the calling thread.
// Never call from the UI thread itself.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "core/ui_executor.h"

namespace rdk {

// Nothing when the UI thread dropped the closure without running it.
template <class T>
std::optional<T> call_on_ui(UiExecutor& ui, std::function<T()> fn) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  // The promise is owned by the closure only: a dropped closure breaks it.
  ui.post([fn = std::move(fn), promise = std::move(promise)]() { promise->set_value(fn()); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace rdk
