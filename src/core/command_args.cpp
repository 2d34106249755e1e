#include "core/command_args.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace rdk {

bool is_optional(ArgType type) {
  return type == ArgType::OptionalText || type == ArgType::OptionalBoolean || type == ArgType::OptionalPort ||
         type == ArgType::OptionalCount;
}

namespace {

const char* expected_name(ArgType type) {
  switch (type) {
    case ArgType::Text:
    case ArgType::OptionalText:
      return "a string";
    case ArgType::Boolean:
    case ArgType::OptionalBoolean:
      return "a boolean";
    case ArgType::Port:
    case ArgType::OptionalPort:
      return "an integer from 0 to 65535";
    case ArgType::OptionalCount:
      return "an integer from 0 to 4294967295";
  }
  return "";
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("the boolean ") + (value.get<bool>() ? "true" : "false");
    case Json::value_t::string: return "the string " + value.dump();
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    default: return "the number " + value.dump();
  }
}

bool matches(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::Text:
    case ArgType::OptionalText:
      return value.is_string();
    case ArgType::Boolean:
    case ArgType::OptionalBoolean:
      return value.is_boolean();
    case ArgType::Port:
    case ArgType::OptionalPort:
      if (value.is_number_unsigned()) return value.get<uint64_t>() <= 65535;
      if (value.is_number_integer()) return value.get<int64_t>() >= 0 && value.get<int64_t>() <= 65535;
      return false;
    case ArgType::OptionalCount:
      if (value.is_number_unsigned()) return value.get<uint64_t>() <= UINT32_MAX;
      if (value.is_number_integer()) return value.get<int64_t>() >= 0 && value.get<int64_t>() <= UINT32_MAX;
      return false;
  }
  return false;
}

}  // namespace

Result<Json> take_args(std::string_view command, const std::vector<ArgSpec>& list, const Json& args) {
  Json taken = Json::object();
  for (const ArgSpec& arg : list) {
    const std::string key(arg.key);
    const bool present = args.is_object() && args.contains(key);
    if (!present || (args[key].is_null() && is_optional(arg.type))) {
      if (is_optional(arg.type)) continue;
      return Failure{"command " + std::string(command) + " missing required key " + key};
    }
    const Json& value = args[key];
    if (!matches(arg.type, value)) {
      return Failure{"invalid args `" + key + "` for command `" + std::string(command) +
                     "`: expected " + expected_name(arg.type) + ", found " + describe(value)};
    }
    taken[key] = value;
  }
  return taken;
}

}  // namespace rdk
