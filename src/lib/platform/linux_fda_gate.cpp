#include "fda_gate.h"

#include "../fda.h"
#include "platform.h"

namespace rdk {

Json probe_full_disk_access() { return probe_readable({home_dir().string()}, list_directory_once); }

}  // namespace rdk
