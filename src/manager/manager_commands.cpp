#include "manager/manager_commands.h"

#include <memory>

#include "manager/manager_runner.h"

namespace rdk {

namespace {

CommandBody runs(std::vector<std::string> args) {
  return [args = std::move(args)] { return manager::run_manager(args); };
}

}  // namespace

void plug_manager_commands(CommandSurface& surface, manager::WorkbenchReplies::Sources reply_sources) {
  auto replies = std::make_shared<manager::WorkbenchReplies>(std::move(reply_sources));
  surface.plug("console_start", runs({"start"}));
  surface.plug("console_stop", runs({"stop"}));
  surface.plug("console_status", [replies] { return replies->read("status"); });
  surface.plug("console_config", [replies] { return replies->read("config"); });
  surface.plug("console_scan", runs({"scan"}));
  surface.plug<TelemetryArgs>("console_set_telemetry", [](const TelemetryArgs& args) {
    return manager::run_manager({"telemetry", args.enabled ? "on" : "off"});
  });
}

}  // namespace rdk
