// What the kept workbench replies are checked against (WorkbenchReplies): the
// identity of config.json and the listeners on the workbench port it names.
#pragma once

#include <optional>

#include "manager/workbench_replies.h"

namespace rdk {

// Nothing when the system cannot tell who listens.
std::optional<manager::WorkbenchFacts> workbench_facts();

}  // namespace rdk
