#include "manager/manager_commands.h"

#include <memory>


namespace rdk {

namespace {

constexpr Command<> kStart{"console_start"};
constexpr Command<> kStop{"console_stop"};
constexpr Command<> kStatus{"console_status"};
constexpr Command<> kConfig{"console_config"};
constexpr Command<> kScan{"console_scan"};
constexpr Command<TelemetryArgs> kTelemetry{"console_set_telemetry"};

CommandBody runs(manager::WorkbenchManager& manager, std::vector<std::string> args) {
  return [&manager, args = std::move(args)] { return manager.run(args); };
}

}  // namespace

std::vector<CommandSpec> manager_commands() {
  return {spec_of(kStart), spec_of(kStop), spec_of(kStatus), spec_of(kConfig), spec_of(kScan), spec_of(kTelemetry)};
}

void plug_manager_commands(CommandSurface& surface, manager::WorkbenchManager& manager,
                           manager::WorkbenchReplies::Sources reply_sources) {
  reply_sources.run = [&manager](const std::vector<std::string>& args) { return manager.run(args); };
  reply_sources.commands = [&manager] { return manager.commands(); };
  auto replies = std::make_shared<manager::WorkbenchReplies>(std::move(reply_sources));
  surface.plug(kStart, runs(manager, {"start"}));
  surface.plug(kStop, runs(manager, {"stop"}));
  surface.plug(kStatus, [replies] { return replies->read("status"); });
  surface.plug(kConfig, [replies] { return replies->read("config"); });
  surface.plug(kScan, runs(manager, {"scan"}));
  surface.plug(kTelemetry, [&manager](const TelemetryArgs& args) {
    return manager.run({"telemetry", args.enabled ? "on" : "off"});
  });
}

}  // namespace rdk
