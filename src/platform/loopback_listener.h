// Who listens on a loopback port. On a machine shared by several users any of
// them may bind a free port first, so a secret meant for a local service is only
// sent after checking whose program would receive it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rdk {

// The owners (user ids) of the TCP sockets listening where a connection to
// `address`:port arrives (`address` an IPv4 or IPv6 address in text): bound to
// that address or to the wildcard of its family, an IPv4 one also in their IPv6
// forms. Empty when nothing listens there, the system cannot tell or the address
// does not parse.
std::vector<uid_t> listener_owners(const std::string& address, uint16_t port);

// The same for 127.0.0.1.
inline std::vector<uid_t> loopback_listener_owners(uint16_t port) { return listener_owners("127.0.0.1", port); }

// Whether a secret may go to these listeners: there is one, and each belongs to
// this user or to root (who may read every secret anyway).
bool owned_here(const std::vector<uid_t>& owners);

struct PortListener {
  uid_t owner;
  uint64_t socket;  // the socket's inode: a listener opened again is another socket
  bool operator==(const PortListener&) const = default;
};

// Every TCP socket listening on `port`, on any address, ordered by socket;
// nothing when the system cannot tell.
std::optional<std::vector<PortListener>> port_listeners(uint16_t port);

}  // namespace rdk
