#include "app/diagnostics_command.h"

#include <glib.h>

#include "app/diagnostics_bundle.h"
#include "core/log.h"
#include "platform/file_manager.h"
#include "platform/platform.h"

namespace rdk {

namespace {

std::filesystem::path download_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::error_code ec;
  if (downloads && std::filesystem::is_directory(downloads, ec)) return downloads;
  return home_dir();
}

constexpr Command<> kExport{"app_export_diagnostics"};

}  // namespace

std::vector<CommandSpec> diagnostics_commands() { return {spec_of(kExport)}; }

void plug_diagnostics_command(CommandSurface& surface, ReportSources sources) {
  surface.plug(kExport, [sources = std::move(sources)]() -> Result<Json> {
    auto written = write_diagnostics_bundle(bundle_path(std::nullopt, download_folder()), sources);
    if (!written) return Failure{written.error()};
    // The bundle is there whether or not a file manager shows it.
    if (Status shown = show_in_file_manager(written.value()); !shown) {
      log::warning("diagnostics", "no file manager shown: " + shown.error());
    }
    return Json{{"path", written.value().string()}};
  });
}

}  // namespace rdk
