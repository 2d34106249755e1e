// Full Disk Access: whether the app may read the user's protected files, inferred
// from whether it can read a file that only permitted processes can read, and the
// way to the system setting that grants it.
#pragma once

#include <string>
#include <vector>

#include "core/command_surface.h"
#include "core/json.h"
#include "core/result.h"
#include "platform/access_probe.h"

namespace rdk {

// Tries `paths` in order. A refused open (errno 1 or 13) is "denied" at once; the
// first successful read is "ok"; anything else goes on and ends "unknown" with the
// last failure ("no_candidate" when there was no path).
Json probe_readable(const std::vector<std::string>& paths, const ReadOnce& read_once);

// The per-user TCC database under `home`, then the system one. An unset or
// non-UTF-8 HOME counts as empty, which makes both paths the system one.
std::vector<std::string> tcc_database_paths(const char* home);
// The macOS probe, given the value of HOME.
Json probe_tcc_databases(const char* home, const ReadOnce& read_once = read_file_once);

// This platform's probe: `probe_readable` over what `fda_probe_plan` names.
Json probe_full_disk_access();

// Opens the Full Disk Access pane of System Settings with `opener`; {"ok": true}.
Result<Json> open_fda_settings(const std::string& opener);

// The commands plug_fda_commands plugs.
std::vector<CommandSpec> fda_commands();

// `probe_full_disk_access` (this platform's probe) and `open_fda_settings`.
void plug_fda_commands(CommandSurface& surface);

}  // namespace rdk
