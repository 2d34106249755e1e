// Where this installation's daemon is found: the system-wide token file, then
// the per-user one (~/.roamdesk/v2/api-token); the port in "RDK_DAEMON_PORT"
// when it parses (daemon::parse_port_override), then 19527 and 19627.
#pragma once

#include "daemon/daemon_client.h"

namespace rdk {

daemon::DaemonPlaces daemon_places();

}  // namespace rdk
