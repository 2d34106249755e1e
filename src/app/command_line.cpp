#include "app/command_line.h"

namespace rdk {

namespace {

// Options the app run itself reads (shell/launch_mode).
bool is_launch_option(const std::string& arg) { return arg == "--autostart" || arg == "--automation"; }

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    }
    if (arg == "--verbose") {
      line.verbose = true;
    } else if (arg == "--diagnostics") {
      line.action = CommandLine::Action::Diagnostics;
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) line.diagnostics_file = args[++i];
    } else if (arg.starts_with("--diagnostics=")) {
      line.action = CommandLine::Action::Diagnostics;
      line.diagnostics_file = arg.substr(arg.find('=') + 1);
    } else if (!is_launch_option(arg)) {
      line.unknown.push_back(arg);
    }
  }
  return line;
}

std::string usage_text() {
  return std::string("Usage: roamdesk [--verbose] [--autostart]\n"
                     "       roamdesk --diagnostics [FILE]\n"
                     "       roamdesk --help | --version\n"
                     "\n"
                     "  --diagnostics [FILE]  write a diagnostics bundle (tar.gz, secrets replaced by markers)\n"
                     "                        to FILE, by default roamdesk-diagnostics-<date>.tar.gz here,\n"
                     "                        and print its path\n"
                     "  --verbose             log details too (as ROAMDESK_LOG=debug does)\n"
                     "  --autostart           start hidden, as at login\n"
                     "  --help                show this help\n"
                     "  --version             show the version\n"
                     "\n"
                     "The log: ") +
         "$XDG_STATE_HOME/roamdesk/roamdesk.log (by default ~/.local/state/roamdesk/)\n";
}

}  // namespace rdk
