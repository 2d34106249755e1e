#include "app/daemon_places.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/environment.h"
#include "daemon/discovery_inputs.h"
#include "platform/daemon_token_file.h"
#include "platform/platform.h"

namespace rdk {

daemon::DaemonPlaces daemon_places() {
  std::vector<uint16_t> ports;
  if (const std::optional<std::string> value = environment_variable("RDK_DAEMON_PORT")) {
    if (auto port = daemon::parse_port_override(*value)) ports.push_back(*port);
  }
  ports.push_back(daemon::kContractPort);
  ports.push_back(daemon::kFallbackPort);
  return {.token_files = {{system_daemon_token_file(), true}, {home_dir() / ".roamdesk" / "v2" / "api-token"}},
          .ports = std::move(ports)};
}

}  // namespace rdk
