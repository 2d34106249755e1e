#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace rdk {

namespace {

// Addresses come as 32-bit words in network order: one for IPv4, four for IPv6.
bool takes_ipv4_loopback(int family, const uint32_t* w) {
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  if (family == AF_INET) return w[0] == htonl(INADDR_ANY) || w[0] == loopback;
  const bool wildcard = w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0;
  const bool mapped_loopback = w[0] == 0 && w[1] == 0 && w[2] == htonl(0xFFFF) && w[3] == loopback;
  return wildcard || mapped_loopback;
}

// Asks the kernel for the listening TCP sockets of one family (sock_diag, what
// `ss -lt` uses; it walks only the listening table) and hands those on `port` to
// `take`. False when the kernel cannot be asked.
bool each_listener(int family, uint16_t port, const std::function<void(const inet_diag_msg&)>& take) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return false;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.request.sdiag_family = static_cast<uint8_t>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = 1u << TCP_LISTEN;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    ::close(fd);
    return false;
  }

  alignas(nlmsghdr) char buffer[16 * 1024];
  for (;;) {
    ssize_t size;
    do {
      size = ::recv(fd, buffer, sizeof buffer, 0);
    } while (size < 0 && errno == EINTR);
    if (size <= 0) break;
    int left = static_cast<int>(size);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE) return ::close(fd), true;
      if (header->nlmsg_type == NLMSG_ERROR) return ::close(fd), false;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      if (ntohs(socket->id.idiag_sport) == port) take(*socket);
    }
  }
  ::close(fd);
  return false;
}

}  // namespace

std::vector<uid_t> loopback_listener_owners(uint16_t port) {
  std::vector<uid_t> owners;
  auto take = [&](int family) {
    return [&owners, family](const inet_diag_msg& socket) {
      if (takes_ipv4_loopback(family, socket.id.idiag_src)) owners.push_back(socket.idiag_uid);
    };
  };
  // An answer for IPv4 alone is enough on a machine without IPv6.
  if (!each_listener(AF_INET, port, take(AF_INET))) return {};
  each_listener(AF_INET6, port, take(AF_INET6));
  return owners;
}

std::optional<std::vector<PortListener>> port_listeners(uint16_t port) {
  std::vector<PortListener> listeners;
  auto take = [&listeners](const inet_diag_msg& socket) { listeners.push_back({socket.idiag_uid, socket.idiag_inode}); };
  if (!each_listener(AF_INET, port, take)) return std::nullopt;
  each_listener(AF_INET6, port, take);
  std::sort(listeners.begin(), listeners.end(),
            [](const PortListener& a, const PortListener& b) { return a.socket < b.socket; });
  return listeners;
}

}  // namespace rdk
