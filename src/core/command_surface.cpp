#include "core/command_surface.h"

#include <chrono>
#include <stdexcept>

#include "core/log.h"

namespace rdk {

CommandSurface::CommandSurface(UiExecutor& ui, unsigned workers) : ui_(ui), workers_(workers) {}

void CommandSurface::plug(const Command<>& command, CommandBody body) {
  add(spec_of(command), [body = std::move(body)](const Json&) { return body(); });
}

void CommandSurface::add(CommandSpec spec, TakenBody body) {
  const std::string name(spec.name);
  if (plugged_.contains(name)) throw std::logic_error("the command " + name + " is plugged twice");
  order_.push_back(spec.name);
  plugged_.emplace(name, Plugged{std::move(spec), std::move(body)});
}

std::vector<CommandSpec> CommandSurface::commands() const {
  std::vector<CommandSpec> specs;
  for (std::string_view name : order_) specs.push_back(plugged_.find(name)->second.spec);
  return specs;
}

// A body running in its own task must not take the worker thread down with it.
Result<Json> CommandSurface::run_in_task(const Plugged& command, const Json& args) {
  try {
    return command.body(args);
  } catch (const std::exception& e) {
    return Failure{std::string(command.spec.name) + " failed: " + e.what()};
  }
}

namespace {

// Each outcome with its duration; a poll's repeats stay at debug level.
ReplyFn logging(const std::string& name, ReplyFn reply) {
  return [name, reply = std::move(reply), started = std::chrono::steady_clock::now()](Result<Json> outcome) {
    log::on_change(outcome ? log::Level::Info : log::Level::Warning, "command", name,
                   outcome ? "ok" : "failed: " + outcome.error(), log::took(started));
    reply(std::move(outcome));
  };
}

}  // namespace

void CommandSurface::dispatch(const std::string& name, const Json& args, ReplyFn reply) {
  auto found = plugged_.find(name);
  if (found == plugged_.end()) {
    log::warning("bridge", "call of an unknown command refused: " + name);
    reply(Failure{"Command " + name + " not found"});
    return;
  }
  const Plugged* command = &found->second;
  reply = logging(name, std::move(reply));
  if (command->spec.runs_on == RunsOn::UiThread) {
    Result<Json> taken = take_args(command->spec.name, command->spec.args, args);
    reply(taken ? command->body(taken.value()) : taken);
    return;
  }
  // Replies hop back to the UI thread; `reply` is shared so copies stay cheap.
  auto deliver = [this, reply = std::make_shared<ReplyFn>(std::move(reply))](Result<Json> outcome) {
    ui_.post([reply, outcome = std::move(outcome)]() mutable { (*reply)(std::move(outcome)); });
  };
  workers_.post([this, command, args, deliver]() {
    Result<Json> taken = take_args(command->spec.name, command->spec.args, args);
    if (!taken) return deliver(std::move(taken));
    if (command->spec.runs_on == RunsOn::OwnTask) return deliver(run_in_task(*command, taken.value()));
    // The worker does not wait: the blocking pool delivers when the work ends.
    blocking_.submit([command, taken = std::move(taken).value()] { return command->body(taken); },
                     deliver);
  });
}

}  // namespace rdk
