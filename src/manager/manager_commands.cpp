#include "manager/manager_commands.h"

#include "manager/manager_runner.h"

namespace rdk {

namespace {

CommandBody runs(std::vector<std::string> args) {
  return [args = std::move(args)](const Json&) { return manager::run_manager(args); };
}

}  // namespace

void plug_manager_commands(CommandSurface& surface) {
  surface.plug("console_start", runs({"start"}));
  surface.plug("console_stop", runs({"stop"}));
  surface.plug("console_status", runs({"status"}));
  surface.plug("console_config", runs({"config"}));
  surface.plug("console_scan", runs({"scan"}));
  surface.plug("console_set_telemetry", [](const Json& args) {
    return manager::run_manager({"telemetry", args.at("enabled").get<bool>() ? "on" : "off"});
  });
}

}  // namespace rdk
