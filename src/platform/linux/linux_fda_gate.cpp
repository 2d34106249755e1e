#include "platform/fda_gate.h"

#include "platform/platform.h"

namespace rdk {

FdaProbePlan fda_probe_plan() { return {{home_dir().string()}, list_directory_once}; }

}  // namespace rdk
