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
// this user. Root's are not trusted: systemd opens sockets as root for services
// of other users, and a service may bind as root and then drop to another user.
bool owned_here(const std::vector<uid_t>& owners);

// One TCP connection on this machine, as this side sees it (addresses in text).
struct ConnectionEnds {
  std::string local_address;
  uint16_t local_port;
  std::string remote_address;
  uint16_t remote_port;
};

// The owner (user id) of the socket at the other end of `connection`, found in
// the kernel's socket table by its address pair: the listener's owner until the
// connection is accepted, the accepting program's user after. Unlike asking who
// listens on the port, this names who received this very connection. Nothing
// when the other end is gone, is not on this machine, or the system cannot tell.
std::optional<uid_t> connection_peer_owner(const ConnectionEnds& connection);

struct PortListener {
  uid_t owner;
  uint64_t socket;  // the socket's inode: a listener opened again is another socket
  bool operator==(const PortListener&) const = default;
};

// Every TCP socket listening on `port`, on any address, ordered by socket;
// nothing when the system cannot tell.
std::optional<std::vector<PortListener>> port_listeners(uint16_t port);

}  // namespace rdk
