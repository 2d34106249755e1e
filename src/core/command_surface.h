// Dispatch of one panel call: (name, JSON arguments) → a JSON reply or an error text.
//
// Calls arrive on the UI thread. `update_tray` runs there; every other command
// leaves it at once for the worker pool, and bodies marked as blocking go on to the
// blocking pool, so no command waits on another. Replies come back on the UI thread.
//
// Subsystems plug their bodies into the table with `plug`; a command whose body is
// not plugged answers with a plain "not available" text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/blocking_pool.h"
#include "core/command_table.h"
#include "core/json.h"
#include "core/result.h"
#include "core/ui_executor.h"
#include "core/worker_pool.h"

namespace rdk {

// A command body gets the arguments that `take_args` kept.
using CommandBody = std::function<Result<Json>(const Json& args)>;
using ReplyFn = std::function<void(Result<Json>)>;

class CommandSurface {
 public:
  explicit CommandSurface(UiExecutor& ui, unsigned workers = 4);

  // Sets the body of a command of the table; an unknown name is a programming error.
  void plug(std::string_view name, CommandBody body);

  // Call on the UI thread. `reply` is called exactly once, on the UI thread.
  void dispatch(const std::string& name, const Json& args, ReplyFn reply);

  UiExecutor& ui() { return ui_; }
  BlockingPool& blocking_pool() { return blocking_; }

 private:
  Result<Json> run_body(const CommandSpec& command, const Json& args) const;
  Result<Json> run_in_task(const CommandSpec& command, const Json& args) const;

  UiExecutor& ui_;
  std::map<std::string, CommandBody, std::less<>> bodies_;
  BlockingPool blocking_;
  WorkerPool workers_;  // declared last: joined first, while the rest still exists
};

}  // namespace rdk
