#include "app/workbench_facts.h"

#include "settings/settings.h"

namespace rdk {

std::optional<manager::WorkbenchFacts> workbench_facts() {
  // The identity before the contents: a write in between shows as a change next time.
  std::optional<FileIdentity> config = file_identity(user_config_path());
  auto listeners = port_listeners(workbench_port(read_user_config()));
  if (!listeners) return std::nullopt;
  return manager::WorkbenchFacts{config, std::move(*listeners)};
}

}  // namespace rdk
