#include <string_view>

#include "platform/admin_runner.h"
#include "platform/process.h"

namespace rdk {

namespace {

// pkexec's own exit statuses: 126 when the user dismissed the dialog, 127 when
// authorisation was refused or could not be obtained (its text says which).
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

// pkexec hands on the program's exit status, so a script ending with 126 or 127
// would read as a dismissed dialog. The script runs under this wrapper, which
// turns those two into 125 and keeps every other status; $0 is the script, $1
// its argument. The wrapper's own stderr is silenced (bash would add a "Killed"
// notice to the script's text), the script keeps the real one.
constexpr const char* kStatusWrapper =
    R"(exec 3>&2 2>/dev/null; /bin/bash "$0" "$1" 2>&3 3>&-; status=$?; )"
    R"(case $status in 126|127) exit 125;; esac; exit $status)";

bool authentication_declined(const ProcessExit& exit) {
  if (exit.code == kPkexecDismissed) return true;
  return exit.code == kPkexecNotAuthorized &&
         std::string_view(exit.err).find("Not authorized") != std::string_view::npos;
}

}  // namespace

// pkexec takes the program and its arguments as an explicit list; the paths reach
// the wrapper as its positional parameters, never as part of its text.
Result<AdminRun> run_script_as_admin(const std::filesystem::path& script, const std::filesystem::path& argument) {
  auto exit = run_process(
      {"pkexec", {"/bin/bash", "-c", kStatusWrapper, script.string(), argument.string()}, std::nullopt});
  if (!exit) return exit.failure();
  ProcessExit& done = exit.value();
  AdminRunEnd end = done.success()                  ? AdminRunEnd::Succeeded
                    : authentication_declined(done) ? AdminRunEnd::Cancelled
                                                    : AdminRunEnd::Failed;
  return AdminRun{end, std::move(done.out), std::move(done.err)};
}

}  // namespace rdk
