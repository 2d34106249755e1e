#include "core/command_surface.h"

#include <chrono>
#include <stdexcept>

#include "core/log.h"
#include "texts.h"

namespace rdk {

CommandSurface::CommandSurface(UiExecutor& ui, unsigned workers) : ui_(ui), workers_(workers) {}

void CommandSurface::plug(std::string_view name, CommandBody body) {
  plug_checked(name, {}, [body = std::move(body)](const Json&) { return body(); });
}

void CommandSurface::plug_checked(std::string_view name, const std::vector<ArgSpec>& args, TakenBody body) {
  const CommandSpec* command = find_command(name);
  if (!command) throw std::logic_error("no command named " + std::string(name));
  if (command->args != args) throw std::logic_error("the body of " + std::string(name) + " takes other arguments");
  bodies_[std::string(name)] = std::move(body);
}

Result<Json> CommandSurface::run_body(const CommandSpec& command, const Json& args) const {
  auto it = bodies_.find(command.name);
  if (it == bodies_.end()) return Failure{text::command_unavailable(command.name)};
  return it->second(args);
}

// A body running in its own task must not take the worker thread down with it.
Result<Json> CommandSurface::run_in_task(const CommandSpec& command, const Json& args) const {
  try {
    return run_body(command, args);
  } catch (const std::exception& e) {
    return Failure{std::string(command.name) + " failed: " + e.what()};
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
  const CommandSpec* command = find_command(name);
  if (!command) {
    log::warning("bridge", "call of an unknown command refused: " + name);
    reply(Failure{"Command " + name + " not found"});
    return;
  }
  reply = logging(name, std::move(reply));
  if (command->runs_on == RunsOn::UiThread) {
    Result<Json> taken = take_args(*command, args);
    reply(taken ? run_body(*command, taken.value()) : taken);
    return;
  }
  // Replies hop back to the UI thread; `reply` is shared so copies stay cheap.
  auto deliver = [this, reply = std::make_shared<ReplyFn>(std::move(reply))](Result<Json> outcome) {
    ui_.post([reply, outcome = std::move(outcome)]() mutable { (*reply)(std::move(outcome)); });
  };
  workers_.post([this, command, args, deliver]() {
    Result<Json> taken = take_args(*command, args);
    if (!taken) return deliver(std::move(taken));
    if (command->runs_on == RunsOn::OwnTask) return deliver(run_in_task(*command, taken.value()));
    // The worker does not wait: the blocking pool delivers when the work ends.
    blocking_.submit([this, command, taken = std::move(taken).value()] { return run_body(*command, taken); },
                     deliver);
  });
}

}  // namespace rdk
