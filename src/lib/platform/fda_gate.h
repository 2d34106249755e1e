// This platform's Full Disk Access probe. macOS guards the TCC databases behind
// the permission, so the probe reads them (probe_tcc_databases with HOME). Linux
// has no such gate: a readable home directory counts as granted.
#pragma once

#include "../json.h"

namespace rdk {

// {"fda": "ok" | "denied" | "unknown", "detail": text}; never fails.
Json probe_full_disk_access();

}  // namespace rdk
