// Writes the app's declared commands as JSON to the file named by its argument,
// for the panel's generated calls (ui/generate-commands.mjs): a build-time
// program, never shipped.
//   [{"name": …, "args": [{"key": …, "type": "text" | "boolean" | "port" | "count", "optional": …}, …]}, …]
#include <cstdio>
#include <fstream>

#include "app/app_commands.h"

namespace {

const char* type_name(rdk::ArgType type) {
  switch (type) {
    case rdk::ArgType::Text:
    case rdk::ArgType::OptionalText:
      return "text";
    case rdk::ArgType::Boolean:
    case rdk::ArgType::OptionalBoolean:
      return "boolean";
    case rdk::ArgType::Port:
    case rdk::ArgType::OptionalPort:
      return "port";
    case rdk::ArgType::OptionalCount:
      return "count";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: roamdesk_commands <commands.json>\n", stderr);
    return 2;
  }
  rdk::Json commands = rdk::Json::array();
  for (const rdk::CommandSpec& command : rdk::app_commands()) {
    rdk::Json args = rdk::Json::array();
    for (const rdk::ArgSpec& arg : command.args) {
      args.push_back({{"key", arg.key}, {"type", type_name(arg.type)}, {"optional", rdk::is_optional(arg.type)}});
    }
    commands.push_back({{"name", command.name}, {"args", std::move(args)}});
  }
  std::ofstream out(argv[1]);
  out << commands.dump(2) << "\n";
  return out.good() ? 0 : 1;
}
