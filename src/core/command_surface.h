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
#include <vector>

#include "core/blocking_pool.h"
#include "core/command_table.h"
#include "core/json.h"
#include "core/result.h"
#include "core/ui_executor.h"
#include "core/worker_pool.h"

namespace rdk {

// A command without arguments.
using CommandBody = std::function<Result<Json>()>;
// A command with arguments gets its struct from core/command_args.h, filled by the check.
template <class Args>
using CommandBodyOf = std::function<Result<Json>(const Args& args)>;
using ReplyFn = std::function<void(Result<Json>)>;

class CommandSurface {
 public:
  explicit CommandSurface(UiExecutor& ui, unsigned workers = 4);

  // Sets the body of a command of the table. An unknown name, or arguments other
  // than the table's for that command, is a programming error.
  void plug(std::string_view name, CommandBody body);
  template <class Args>
  void plug(std::string_view name, CommandBodyOf<Args> body) {
    plug_checked(name, args_of<Args>(), [body = std::move(body)](const Json& taken) {
      return body(read_args<Args>(taken));
    });
  }

  // Call on the UI thread. `reply` is called exactly once, on the UI thread.
  void dispatch(const std::string& name, const Json& args, ReplyFn reply);

  BlockingPool& blocking_pool() { return blocking_; }

 private:
  using TakenBody = std::function<Result<Json>(const Json& taken)>;
  void plug_checked(std::string_view name, const std::vector<ArgSpec>& args, TakenBody body);
  Result<Json> run_body(const CommandSpec& command, const Json& args) const;
  Result<Json> run_in_task(const CommandSpec& command, const Json& args) const;

  UiExecutor& ui_;
  std::map<std::string, TakenBody, std::less<>> bodies_;
  BlockingPool blocking_;
  WorkerPool workers_;  // declared last: joined first, while the rest still exists
};

}  // namespace rdk
