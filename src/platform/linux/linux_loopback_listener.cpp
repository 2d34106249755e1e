#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "core/file_descriptor.h"

namespace rdk {

namespace {

constexpr uint32_t kRequestSequence = 1;

// Addresses come as 32-bit words in network order: one for IPv4, four for IPv6.
struct Destination {
  bool ipv4;
  uint32_t words[4];
};

bool ipv4_mapped(const uint32_t* w) { return w[0] == 0 && w[1] == 0 && w[2] == htonl(0xFFFF); }
bool ipv6_wildcard(const uint32_t* w) { return w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0; }

// An IPv4-mapped IPv6 address is reached over IPv4.
std::optional<Destination> destination(const std::string& address) {
  Destination to{};
  if (inet_pton(AF_INET, address.c_str(), to.words) == 1) {
    to.ipv4 = true;
    return to;
  }
  if (inet_pton(AF_INET6, address.c_str(), to.words) != 1) return std::nullopt;
  if (ipv4_mapped(to.words)) return Destination{true, {to.words[3]}};
  return to;
}

// Linux hands an IPv4 connection to an IPv6 socket bound to the IPv4-mapped form
// of the address (::ffff:0.0.0.0 is the IPv4 wildcard), or to the IPv6 wildcard
// unless that socket is IPv6-only; an IPv6 connection goes to IPv6 sockets only.
bool takes(int family, const uint32_t* w, bool v6_only, const Destination& to) {
  if (!to.ipv4) {
    return family == AF_INET6 && (ipv6_wildcard(w) || std::equal(w, w + 4, to.words));
  }
  const auto takes_ipv4 = [&to](uint32_t bound) { return bound == htonl(INADDR_ANY) || bound == to.words[0]; };
  if (family == AF_INET) return takes_ipv4(w[0]);
  if (ipv4_mapped(w)) return takes_ipv4(w[3]);
  return ipv6_wildcard(w) && !v6_only;
}

// The kernel's IPv6-only flag of an IPv6 socket; without it the socket counts as
// taking IPv4 too.
bool v6_only(const nlmsghdr* header) {
  const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
  for (auto* attribute = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(attribute, left);
       attribute = RTA_NEXT(attribute, left)) {
    if (attribute->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(attribute) >= 1) {
      return *static_cast<const uint8_t*>(RTA_DATA(attribute)) != 0;
    }
  }
  return false;
}

// A sock_diag request for the TCP sockets of `family` in `states` (a mask of TCP_* bits).
inet_diag_req_v2 tcp_request(int family, uint32_t states) {
  inet_diag_req_v2 request{};
  request.sdiag_family = static_cast<uint8_t>(family);
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = states;
  return request;
}

// Sends `request` to the kernel; `flags` say whether it is a dump of a table.
bool send_request(int fd, const inet_diag_req_v2& request, uint16_t flags) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = flags;
  message.header.nlmsg_seq = kRequestSequence;
  message.request = request;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
}

// One datagram from the kernel (port id 0), whole; its size, or -1 with errno set.
ssize_t receive_from_kernel(int fd, char* buffer, size_t capacity) {
  sockaddr_nl sender{};
  socklen_t length = sizeof sender;
  ssize_t size;
  do {
    size = ::recvfrom(fd, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &length);
  } while (size < 0 && errno == EINTR);
  if (size < 0) return -1;
  if (static_cast<size_t>(size) > capacity || sender.nl_family != AF_NETLINK || sender.nl_pid != 0) {
    errno = EPROTO;
    return -1;
  }
  return size;
}

// The error a final or error message carries (0: the dump ended well).
int carried_error(const nlmsghdr* header) {
  if (header->nlmsg_type == NLMSG_ERROR) {
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EPROTO;
    const int error = static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
    return error < 0 ? -error : EPROTO;
  }
  if (header->nlmsg_len < NLMSG_LENGTH(sizeof(int))) return 0;  // kernels that send no code
  const int error = *static_cast<const int*>(NLMSG_DATA(header));
  return error < 0 ? -error : 0;
}

// Whether a message is a whole socket record of `family`.
bool socket_record(const nlmsghdr* header, int family) {
  return header->nlmsg_type == SOCK_DIAG_BY_FAMILY && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)) &&
         static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_family == family;
}

using TakeListener = std::function<void(const nlmsghdr*)>;

// Reads the dump's answer on `fd` up to its final message, handing the records
// of sockets on `port` to `take`.
int read_listeners(int fd, int family, uint16_t port, const TakeListener& take) {
  alignas(nlmsghdr) char buffer[32 * 1024];
  for (;;) {
    const ssize_t size = receive_from_kernel(fd, buffer, sizeof buffer);
    if (size < 0) return errno;
    int left = static_cast<int>(size);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
      // Another request's answer, or a dump the kernel found inconsistent.
      if (header->nlmsg_seq != kRequestSequence || (header->nlmsg_flags & NLM_F_DUMP_INTR)) return EPROTO;
      if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) return carried_error(header);
      if (!socket_record(header, family)) return EPROTO;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      if (ntohs(socket->id.idiag_sport) == port) take(header);
    }
    if (size == 0 || left != 0) return EPROTO;  // an empty datagram or a message cut short
  }
}

// Asks the kernel for the listening TCP sockets of one family (sock_diag, what
// `ss -lt` uses; it walks only the listening table) and hands those on `port` to
// `take`. 0, or the error that kept the answer from being whole (ENOENT: the
// kernel knows no such family).
int family_listeners(int family, uint16_t port, const TakeListener& take) {
  const FileDescriptor fd{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (!fd.is_open()) return errno;
  const bool sent = send_request(fd.get(), tcp_request(family, 1u << TCP_LISTEN), NLM_F_REQUEST | NLM_F_DUMP);
  return sent ? read_listeners(fd.get(), family, port, take) : errno;
}

// Both families; false unless each answered whole. A kernel without IPv6 has no
// IPv6 listeners to ask about.
bool each_listener(uint16_t port, const std::function<void(int family, const nlmsghdr*)>& take) {
  for (const int family : {AF_INET, AF_INET6}) {
    const int error = family_listeners(family, port, [&](const nlmsghdr* header) { take(family, header); });
    if (error != 0 && !(family == AF_INET6 && error == ENOENT)) return false;
  }
  return true;
}

// The kernel's record of the TCP socket whose own end is `at`:`at_port` and whose
// other end is `to`:`to_port` (sock_diag's lookup of one socket; both ends of one
// family). The lookup falls back to the listener on `at_port` when no connected
// socket has those ends, so the caller checks the record's state. Nothing when
// the kernel knows no such socket or did not answer whole.
std::optional<inet_diag_msg> socket_with_ends(const Destination& at, uint16_t at_port, const Destination& to,
                                              uint16_t to_port) {
  const int family = at.ipv4 ? AF_INET : AF_INET6;
  inet_diag_req_v2 request = tcp_request(family, ~0u);
  request.id.idiag_sport = htons(at_port);
  request.id.idiag_dport = htons(to_port);
  std::memcpy(request.id.idiag_src, at.words, sizeof at.words);
  std::memcpy(request.id.idiag_dst, to.words, sizeof to.words);
  request.id.idiag_cookie[0] = request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const FileDescriptor fd{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (!fd.is_open()) return std::nullopt;
  alignas(nlmsghdr) char buffer[8 * 1024];
  const ssize_t size = send_request(fd.get(), request, NLM_F_REQUEST) ? receive_from_kernel(fd.get(), buffer, sizeof buffer) : -1;
  if (size < 0) return std::nullopt;
  const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
  int left = static_cast<int>(size);
  if (!NLMSG_OK(header, left) || header->nlmsg_seq != kRequestSequence || !socket_record(header, family)) {
    return std::nullopt;  // ENOENT and other errors come as NLMSG_ERROR
  }
  return *static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
}

}  // namespace

std::optional<uid_t> connection_peer_owner(const ConnectionEnds& connection) {
  const std::optional<Destination> local = destination(connection.local_address);
  const std::optional<Destination> remote = destination(connection.remote_address);
  if (!local || !remote || local->ipv4 != remote->ipv4) return std::nullopt;
  // Connected on this side, the other side may still hold a half-open request
  // (its owner reads as root) while the kernel finishes the handshake there:
  // that takes microseconds, more under load.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  for (;;) {
    const std::optional<inet_diag_msg> peer =
        socket_with_ends(*remote, connection.remote_port, *local, connection.local_port);
    if (!peer) return std::nullopt;
    if (peer->idiag_state == TCP_ESTABLISHED && ntohs(peer->id.idiag_dport) == connection.local_port) {
      return peer->idiag_uid;
    }
    if (std::chrono::steady_clock::now() >= give_up) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::vector<uid_t> listener_owners(const std::string& address, uint16_t port) {
  const std::optional<Destination> to = destination(address);
  if (!to) return {};
  std::vector<uid_t> owners;
  const bool whole = each_listener(port, [&owners, &to](int family, const nlmsghdr* header) {
    const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    if (takes(family, socket->id.idiag_src, family == AF_INET6 && v6_only(header), *to)) {
      owners.push_back(socket->idiag_uid);
    }
  });
  return whole ? owners : std::vector<uid_t>{};
}

bool owned_here(const std::vector<uid_t>& owners) {
  return !owners.empty() &&
         std::all_of(owners.begin(), owners.end(), [](uid_t owner) { return owner == ::geteuid(); });
}

std::optional<std::vector<PortListener>> port_listeners(uint16_t port) {
  std::vector<PortListener> listeners;
  const bool whole = each_listener(port, [&listeners](int, const nlmsghdr* header) {
    const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    listeners.push_back({socket->idiag_uid, socket->idiag_inode});
  });
  if (!whole) return std::nullopt;
  std::sort(listeners.begin(), listeners.end(),
            [](const PortListener& a, const PortListener& b) { return a.socket < b.socket; });
  return listeners;
}

}  // namespace rdk
