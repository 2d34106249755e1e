#include "fda/fda.h"

#include <glib.h>

#include <cerrno>

#include "core/os_error.h"
#include "platform/fda_gate.h"
#include "platform/url_opener.h"
#include "texts.h"

namespace rdk {

namespace {

constexpr const char* kSystemTccDatabase = "/Library/Application Support/com.apple.TCC/TCC.db";
constexpr const char* kFdaSettingsUrl = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

Json probe_result(const char* fda, const std::string& detail) { return {{"fda", fda}, {"detail", detail}}; }

}  // namespace

Json probe_readable(const std::vector<std::string>& paths, const ReadOnce& read_once) {
  std::string detail = "no_candidate";
  for (const std::string& path : paths) {
    const ReadAttempt attempt = read_once(path);
    switch (attempt.outcome) {
      case ReadAttempt::Outcome::Read:
        return probe_result("ok", text::fda_readable(path));
      case ReadAttempt::Outcome::OpenFailed:
        if (attempt.error == EPERM || attempt.error == EACCES) {
          return probe_result("denied", text::fda_refused(path, std::to_string(attempt.error)));
        }
        detail = "open " + path + ": " + os_error_text(attempt.error);
        break;
      case ReadAttempt::Outcome::ReadFailed:
        // A refused read says nothing about the permission: only the open is gated.
        detail = "read " + path + ": " + os_error_text(attempt.error);
        break;
    }
  }
  return probe_result("unknown", detail);
}

std::vector<std::string> tcc_database_paths(const char* home) {
  const std::string user_home = home && g_utf8_validate(home, -1, nullptr) ? home : "";
  return {user_home + kSystemTccDatabase, kSystemTccDatabase};
}

Json probe_tcc_databases(const char* home, const ReadOnce& read_once) {
  return probe_readable(tcc_database_paths(home), read_once);
}

Result<Json> open_fda_settings(const std::string& opener) {
  auto succeeded = run_url_opener(opener, kFdaSettingsUrl);
  if (!succeeded) return Failure{text::fda_settings_unavailable(succeeded.error())};
  if (!succeeded.value()) return Failure{text::fda_settings_failed()};
  return Json{{"ok", true}};
}

Json probe_full_disk_access() {
  const FdaProbePlan plan = fda_probe_plan();
  return probe_readable(plan.paths, plan.read_once);
}

namespace {

constexpr Command<> kProbe{"probe_full_disk_access"};
constexpr Command<> kOpenSettings{"open_fda_settings"};

}  // namespace

std::vector<CommandSpec> fda_commands() { return {spec_of(kProbe), spec_of(kOpenSettings)}; }

void plug_fda_commands(CommandSurface& surface) {
  surface.plug(kProbe, []() -> Result<Json> { return probe_full_disk_access(); });
  surface.plug(kOpenSettings, [] { return open_fda_settings(url_opener_program()); });
}

}  // namespace rdk
