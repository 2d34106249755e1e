// The arguments of a command: how a struct names its members with the keys the
// panel sends, how a call's JSON object is checked against them, and how the
// checked object fills the struct.
//
// Each command that takes arguments has a struct beside its body that lists its
// members once, with their keys (`fields()`); the check and the body both go by
// that list, so they cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace rdk {

using Port = uint16_t;
using Count = uint32_t;

// One member of an argument struct and the key it is sent under.
template <class Args, class T>
struct ArgField {
  using Type = T;
  std::string_view key;
  T Args::*member;
};
// Spelled out for compilers without deduction for aggregates.
template <class Args, class T>
ArgField(std::string_view, T Args::*) -> ArgField<Args, T>;

// The arguments of a command that takes none.
struct NoArgs {
  static constexpr auto fields() { return std::tuple{}; }
};

enum class ArgType { Text, Boolean, Port, OptionalText, OptionalBoolean, OptionalPort, OptionalCount };

// Whether the panel may leave the argument out (or send null).
bool is_optional(ArgType type);

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool operator==(const ArgSpec&) const = default;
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

// The argument list of an argument struct, in its order.
template <class Args>
std::vector<ArgSpec> args_of() {
  return std::apply(
      [](auto... field) {
        return std::vector<ArgSpec>{
            {field.key, detail::ArgTypeOf<typename decltype(field)::Type>::value}...};
      },
      Args::fields());
}

// Checks `args` against a command's argument list. On success gives an object
// holding only the arguments that were given (absent and null optionals left out);
// unknown keys are ignored. The first failing argument in list order decides the text.
Result<Json> take_args(std::string_view command, const std::vector<ArgSpec>& list, const Json& args);

// The struct a command's body reads, from what `take_args` kept for it.
template <class Args>
Args read_args(const Json& taken) {
  Args args{};
  std::apply([&](auto... field) { (detail::read_member(taken, std::string(field.key), args.*field.member), ...); },
             Args::fields());
  return args;
}

}  // namespace rdk
