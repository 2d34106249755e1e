#include "core/command_table.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace rdk {

const std::vector<CommandSpec>& command_table() {
  using enum RunsOn;
  static const std::vector<CommandSpec> table = {
      {"daemon_status", {}, BlockingWorker},
      {"daemon_connect", {}, BlockingWorker},
      {"daemon_disconnect", {}, BlockingWorker},
      {"daemon_tcc_warmup", {}, BlockingWorker},
      {"probe_full_disk_access", {}, BlockingWorker},
      {"daemon_bind_auth", args_of<BindAuthArgs>(), BlockingWorker},
      {"daemon_doctor", {}, BlockingWorker},
      {"daemon_services", {}, BlockingWorker},
      {"daemon_services_discover", {}, BlockingWorker},
      {"daemon_service_mount", args_of<ServiceMountArgs>(), BlockingWorker},
      {"daemon_service_unmount", args_of<ServiceUnmountArgs>(), BlockingWorker},
      {"console_start", {}, BlockingWorker},
      // Its port wait (up to 30 s) would hold a command worker: it waits on the blocking pool.
      {"console_open", args_of<ConsoleOpenArgs>(), BlockingWorker},
      {"console_stop", {}, BlockingWorker},
      {"console_status", {}, BlockingWorker},
      {"console_config", {}, BlockingWorker},
      {"console_scan", {}, BlockingWorker},
      {"console_set_telemetry", args_of<TelemetryArgs>(), BlockingWorker},
      {"open_fda_settings", {}, BlockingWorker},
      {"install_daemon", {}, BlockingWorker},
      {"update_tray", args_of<TrayStateArgs>(), UiThread},
      {"app_settings_get", {}, BlockingWorker},
      {"app_settings_set", args_of<SettingsChangeArgs>(), OwnTask},
      {"app_export_diagnostics", {}, BlockingWorker},
      {"open_url", args_of<OpenUrlArgs>(), BlockingWorker},  // the page API's openUrl
  };
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  const auto& table = command_table();
  auto it = std::find_if(table.begin(), table.end(), [&](const CommandSpec& c) { return c.name == name; });
  return it == table.end() ? nullptr : &*it;
}

namespace {

bool is_optional(ArgType type) {
  return type == ArgType::OptionalText || type == ArgType::OptionalBoolean || type == ArgType::OptionalPort ||
         type == ArgType::OptionalCount;
}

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

Result<Json> take_args(const CommandSpec& command, const Json& args) {
  Json taken = Json::object();
  for (const ArgSpec& arg : command.args) {
    const std::string key(arg.key);
    const bool present = args.is_object() && args.contains(key);
    if (!present || (args[key].is_null() && is_optional(arg.type))) {
      if (is_optional(arg.type)) continue;
      return Failure{"command " + std::string(command.name) + " missing required key " + key};
    }
    const Json& value = args[key];
    if (!matches(arg.type, value)) {
      return Failure{"invalid args `" + key + "` for command `" + std::string(command.name) +
                     "`: expected " + expected_name(arg.type) + ", found " + describe(value)};
    }
    taken[key] = value;
  }
  return taken;
}

}  // namespace rdk
