#include <string_view>

#include "platform/admin_runner.h"
#include "platform/process.h"

namespace rdk {

namespace {

// pkexec's own exit statuses: 126 when the user dismissed the dialog, 127 when
// authorisation was refused or could not be obtained (its text says which).
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

bool authentication_declined(const ProcessExit& exit) {
  if (exit.code == kPkexecDismissed) return true;
  return exit.code == kPkexecNotAuthorized &&
         std::string_view(exit.err).find("Not authorized") != std::string_view::npos;
}

}  // namespace

// pkexec takes the program and its arguments as an explicit list: no shell line.
Result<AdminRun> run_script_as_admin(const std::filesystem::path& script, const std::filesystem::path& argument) {
  auto exit = run_process({"pkexec", {"/bin/bash", script.string(), argument.string()}, std::nullopt});
  if (!exit) return Failure{exit.error()};
  ProcessExit& done = exit.value();
  AdminRunEnd end = done.success()                  ? AdminRunEnd::Succeeded
                    : authentication_declined(done) ? AdminRunEnd::Cancelled
                                                    : AdminRunEnd::Failed;
  return AdminRun{end, std::move(done.out), std::move(done.err)};
}

}  // namespace rdk
