// The diagnostics bundle on disk: the report's files in a folder named like the
// archive ("roamdesk-diagnostics-20261216-210501"), packed as one tar.gz that
// only the user may read. The command line (--diagnostics) and the panel's
// export both write it here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/diagnostics_report.h"
#include "core/result.h"

namespace rdk {

// The requested file (relative to the current folder), a requested folder with
// the dated name inside it (a link to a folder counts as a file), or the dated
// name in `default_folder`; absolute.
std::filesystem::path bundle_path(const std::optional<std::string>& requested,
                                  const std::filesystem::path& default_folder);

// Gathers the report (diagnostics_report) and writes it to `archive`.
Result<std::filesystem::path> write_diagnostics_bundle(const std::filesystem::path& archive,
                                                       const ReportSources& sources);

}  // namespace rdk
