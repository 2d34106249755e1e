// The commands the panel may call, in registration order, with their argument
// keys and types and where their work runs. This table is the whole command surface.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command_args.h"
#include "core/json.h"
#include "core/result.h"

namespace rdk {

enum class ArgType { Text, Boolean, Port, OptionalText, OptionalBoolean, OptionalPort, OptionalCount };

enum class RunsOn {
  BlockingWorker,  // the body runs on the blocking pool (run_blocking)
  OwnTask,         // the body runs in its asynchronous task
  UiThread,        // the body runs synchronously on the UI thread
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool operator==(const ArgSpec&) const = default;
};

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  RunsOn runs_on;
};

namespace detail {

template <class T>
struct ArgTypeOf;
template <>
struct ArgTypeOf<std::string> : std::integral_constant<ArgType, ArgType::Text> {};
template <>
struct ArgTypeOf<bool> : std::integral_constant<ArgType, ArgType::Boolean> {};
template <>
struct ArgTypeOf<Port> : std::integral_constant<ArgType, ArgType::Port> {};
template <>
struct ArgTypeOf<std::optional<std::string>> : std::integral_constant<ArgType, ArgType::OptionalText> {};
template <>
struct ArgTypeOf<std::optional<bool>> : std::integral_constant<ArgType, ArgType::OptionalBoolean> {};
template <>
struct ArgTypeOf<std::optional<Port>> : std::integral_constant<ArgType, ArgType::OptionalPort> {};
template <>
struct ArgTypeOf<std::optional<Count>> : std::integral_constant<ArgType, ArgType::OptionalCount> {};

// The optional members stay empty when the panel left them out or sent null.
template <class T>
void read_member(const Json& taken, const std::string& key, T& member) {
  member = taken.at(key).get<T>();
}
template <class T>
void read_member(const Json& taken, const std::string& key, std::optional<T>& member) {
  if (taken.contains(key)) member = taken[key].get<T>();
}

}  // namespace detail

// The argument list of a struct from core/command_args.h, for the table.
template <class Args>
std::vector<ArgSpec> args_of() {
  return std::apply(
      [](auto... field) {
        return std::vector<ArgSpec>{
            {field.key, detail::ArgTypeOf<typename decltype(field)::Type>::value}...};
      },
      Args::fields());
}

const std::vector<CommandSpec>& command_table();

// nullptr when no command has exactly this name.
const CommandSpec* find_command(std::string_view name);

// Checks `args` against the command's argument list. On success gives an object
// holding only the arguments that were given (absent and null optionals left out);
// unknown keys are ignored. The first failing argument in table order decides the text.
Result<Json> take_args(const CommandSpec& command, const Json& args);

// The struct a command's body reads, from what `take_args` kept for it.
template <class Args>
Args read_args(const Json& taken) {
  Args args{};
  std::apply([&](auto... field) { (detail::read_member(taken, std::string(field.key), args.*field.member), ...); },
             Args::fields());
  return args;
}

}  // namespace rdk
