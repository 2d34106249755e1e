#include "app/diagnostics_bundle.h"

#include <glib.h>

#include <fstream>

#include "core/os_error.h"
#include "core/local_time.h"
#include "core/log.h"
#include "platform/archive.h"
#include "texts.h"

namespace rdk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveSuffix = ".tar.gz";

std::string dated_name() {
  return "roamdesk-diagnostics-" + local_time_text("%Y%m%d-%H%M%S") + kArchiveSuffix;
}

// "roamdesk-diagnostics-….tar.gz" → "roamdesk-diagnostics-…"
std::string folder_name(const fs::path& archive) {
  std::string name = archive.filename().string();
  if (name.ends_with(kArchiveSuffix)) name.resize(name.size() - std::string_view(kArchiveSuffix).size());
  return name.empty() ? "roamdesk-diagnostics" : name;
}

Status write_files(const fs::path& folder, const std::vector<ReportFile>& files) {
  for (const ReportFile& file : files) {
    const fs::path path = folder / file.name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << file.text;
    if (!out) return Failure{text::file_failed(path.string(), os_error_text(errno))};
  }
  return {};
}

Failure failed(const std::string& why) {
  log::error("diagnostics", "bundle not written: " + why);
  return Failure{text::diagnostics_not_written(why)};
}

}  // namespace

fs::path bundle_path(const std::optional<std::string>& requested, const fs::path& default_folder) {
  std::error_code ec;
  if (!requested || requested->empty()) return fs::absolute(default_folder / dated_name(), ec);
  const fs::path path(*requested);
  // A link is never followed to a folder: it is a path to refuse (pack_folder).
  if (fs::is_directory(fs::symlink_status(path, ec))) return fs::absolute(path / dated_name(), ec);
  return fs::absolute(path, ec);
}

Result<fs::path> write_diagnostics_bundle(const fs::path& archive, const ReportSources& sources) {
  // Refused before the report costs its seconds; packing checks again.
  if (Status writable = may_write_archive(archive); !writable) return failed(writable.error());
  const std::vector<ReportFile> files = gather_diagnostics(sources);
  GError* error = nullptr;
  gchar* staging = g_dir_make_tmp("roamdesk-diagnostics-XXXXXX", &error);  // private (0700)
  if (!staging) {
    const std::string why = error->message;
    g_error_free(error);
    return Failure{text::temp_folder_failed(why)};
  }
  const fs::path folder = fs::path(staging) / folder_name(archive);
  g_free(staging);
  Status packed = write_files(folder, files);
  if (packed) packed = pack_folder(folder, archive);
  std::error_code ec;
  fs::remove_all(folder.parent_path(), ec);
  if (!packed) return failed(packed.error());
  log::info("diagnostics", "bundle written to " + archive.string());
  return archive;
}

}  // namespace rdk
