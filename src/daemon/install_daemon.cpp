#include "daemon/install_daemon.h"

#include <system_error>

#include "core/log.h"
#include "core/utf8_text.h"
#include "platform/admin_runner.h"
#include "platform/platform.h"
#include "texts.h"

namespace rdk {

namespace {

constexpr size_t kMaxOutputChars = 300;

std::string failure_text(const AdminRun& run) {
  const std::string error(trim_white_space(utf8_lossy(run.err)));
  const std::string out = first_chars(trim_white_space(utf8_lossy(run.out)), kMaxOutputChars);
  return out.empty() ? text::install_failed(error) : text::install_failed_with_output(error, out);
}

// What the script printed, for the log (which cuts and redacts it).
std::string printed(const AdminRun& run) {
  return "stdout: " + std::string(trim_white_space(utf8_lossy(run.out))) +
         "; stderr: " + std::string(trim_white_space(utf8_lossy(run.err)));
}

}  // namespace

Result<Json> install_daemon(const Platform& p) {
  auto resources = resource_dir(p);
  if (!resources) return Failure{text::install_no_resource_dir()};
  const std::filesystem::path script = *resources / "install-daemon.sh";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(script, ec)) {
    log::error("install", "install script missing: " + script.string());
    return Failure{text::install_script_missing()};
  }

  log::info("install", "running " + script.string() + " as administrator");
  auto run = run_script_as_admin(script, *resources);
  if (!run) {
    log::error("install", "no administrator run: " + run.error());
    return Failure{text::install_no_admin(run.error())};
  }
  const AdminRun& done = run.value();
  if (done.end == AdminRunEnd::Succeeded) {
    log::info("install", "install script succeeded; " + printed(done));
    return Json{{"ok", true}};
  }
  if (done.end == AdminRunEnd::Cancelled) {
    log::info("install", "install cancelled in the password dialog");
    return Failure{text::install_cancelled()};
  }
  log::error("install", "install script failed; " + printed(done));
  return Failure{failure_text(done)};
}

}  // namespace rdk
