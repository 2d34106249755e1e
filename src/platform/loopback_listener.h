// Who listens on a loopback port. On a machine shared by several users any of
// them may bind a free port first, so a secret meant for a local service is only
// sent after checking whose program would receive it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace rdk {

// The owners (user ids) of the TCP sockets listening where a connection to
// 127.0.0.1:port arrives: bound to 127.0.0.1 or to the wildcard address, in their
// IPv4 or IPv6 forms. Empty when nothing listens there or the system cannot tell.
std::vector<uid_t> loopback_listener_owners(uint16_t port);

struct PortListener {
  uid_t owner;
  uint64_t socket;  // the socket's inode: a listener opened again is another socket
  bool operator==(const PortListener&) const = default;
};

// Every TCP socket listening on `port`, on any address, ordered by socket;
// nothing when the system cannot tell.
std::optional<std::vector<PortListener>> port_listeners(uint16_t port);

}  // namespace rdk
