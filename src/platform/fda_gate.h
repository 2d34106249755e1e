// This platform's Full Disk Access probe plan. macOS guards the TCC databases
// behind the permission, so its probe reads them (tcc_database_paths with HOME).
// Linux has no such gate: a readable home directory counts as granted.
#pragma once

#include <string>
#include <vector>

#include "platform/access_probe.h"

namespace rdk {

// The paths the probe tries in order, and how it tries each.
struct FdaProbePlan {
  std::vector<std::string> paths;
  ReadOnce read_once;
};
FdaProbePlan fda_probe_plan();

}  // namespace rdk
