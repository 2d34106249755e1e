// Dispatch of one panel call: (name, JSON arguments) → a JSON reply or an error text.
//
// Calls arrive on the UI thread. A command that runs on the UI thread (`update_tray`)
// runs there; every other command leaves it at once for the worker pool, and bodies
// marked as blocking go on to the blocking pool, so no command waits on another.
// Replies come back on the UI thread.
//
// Each subsystem declares its commands beside their bodies (`Command`) and plugs
// them here; the commands plugged, in plugging order, are the whole surface.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/blocking_pool.h"
#include "core/command_args.h"
#include "core/json.h"
#include "core/result.h"
#include "core/ui_executor.h"
#include "core/worker_pool.h"

namespace rdk {

enum class RunsOn {
  BlockingWorker,  // the body runs on the blocking pool (run_blocking)
  OwnTask,         // the body runs in its asynchronous task
  UiThread,        // the body runs synchronously on the UI thread
};

// A command as the subsystem that runs it declares it: the name the panel calls,
// the struct its arguments fill and where its body runs.
template <class Args = NoArgs>
struct Command {
  std::string_view name;
  RunsOn runs_on = RunsOn::BlockingWorker;
};

// A declaration with its argument list spelled out: what the check and the
// panel's generated calls go by.
struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  RunsOn runs_on;
  bool operator==(const CommandSpec&) const = default;
};

template <class Args>
CommandSpec spec_of(const Command<Args>& command) {
  return {command.name, args_of<Args>(), command.runs_on};
}

// The body of a command without arguments.
using CommandBody = std::function<Result<Json>()>;
// The body of a command with arguments gets its struct, filled by the check.
template <class Args>
using CommandBodyOf = std::function<Result<Json>(const Args& args)>;
using ReplyFn = std::function<void(Result<Json>)>;

class CommandSurface {
 public:
  explicit CommandSurface(UiExecutor& ui, unsigned workers = 4);

  // Adds a command with its body. A name plugged twice is a programming error.
  void plug(const Command<>& command, CommandBody body);
  template <class Args>
  void plug(const Command<Args>& command, std::type_identity_t<CommandBodyOf<Args>> body) {
    add(spec_of(command), [body = std::move(body)](const Json& taken) { return body(read_args<Args>(taken)); });
  }

  // Call on the UI thread. `reply` is called exactly once, on the UI thread.
  void dispatch(const std::string& name, const Json& args, ReplyFn reply);

  // The commands plugged so far, in plugging order.
  std::vector<CommandSpec> commands() const;

  BlockingPool& blocking_pool() { return blocking_; }

 private:
  using TakenBody = std::function<Result<Json>(const Json& taken)>;
  struct Plugged {
    CommandSpec spec;
    TakenBody body;
  };
  void add(CommandSpec spec, TakenBody body);
  static Result<Json> run_in_task(const Plugged& command, const Json& args);

  UiExecutor& ui_;
  std::vector<std::string_view> order_;
  std::map<std::string, Plugged, std::less<>> plugged_;
  BlockingPool blocking_;
  WorkerPool workers_;  // declared last: joined first, while the rest still exists
};

}  // namespace rdk
