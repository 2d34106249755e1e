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

#include <cerrno>

namespace rdk {

namespace {

constexpr uint32_t kRequestSequence = 1;

bool ipv4_takes_loopback(uint32_t address) {
  return address == htonl(INADDR_ANY) || address == htonl(INADDR_LOOPBACK);
}

// Addresses come as 32-bit words in network order: one for IPv4, four for IPv6.
// Linux hands an IPv4 connection to an IPv6 socket bound to the IPv4-mapped form
// of the address (::ffff:0.0.0.0 is the IPv4 wildcard), or to the IPv6 wildcard
// unless that socket is IPv6-only.
bool takes_ipv4_loopback(int family, const uint32_t* w, bool v6_only) {
  if (family == AF_INET) return ipv4_takes_loopback(w[0]);
  if (w[0] == 0 && w[1] == 0 && w[2] == htonl(0xFFFF)) return ipv4_takes_loopback(w[3]);
  const bool wildcard = w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0;
  return wildcard && !v6_only;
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

bool send_request(int fd, int family) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = kRequestSequence;
  message.request.sdiag_family = static_cast<uint8_t>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = 1u << TCP_LISTEN;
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

// Reads the dump's answer on `fd` up to its final message.
int read_owners(int fd, int family, uint16_t port, std::vector<uid_t>& owners) {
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
      if (ntohs(socket->id.idiag_sport) == port &&
          takes_ipv4_loopback(family, socket->id.idiag_src, family == AF_INET6 && v6_only(header))) {
        owners.push_back(socket->idiag_uid);
      }
    }
    if (size == 0 || left != 0) return EPROTO;  // an empty datagram or a message cut short
  }
}

// Asks the kernel for the listening TCP sockets of one family (sock_diag, what
// `ss -lt` uses; it walks only the listening table) and keeps the owners of those
// on `port` that take loopback connections. 0, or the error that kept the
// answer from being whole (ENOENT: the kernel knows no such family).
int collect_owners(int family, uint16_t port, std::vector<uid_t>& owners) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return errno;
  const int error = send_request(fd, family) ? read_owners(fd, family, port, owners) : errno;
  ::close(fd);
  return error;
}

}  // namespace

std::vector<uid_t> loopback_listener_owners(uint16_t port) {
  std::vector<uid_t> owners;
  if (collect_owners(AF_INET, port, owners) != 0) return {};
  // A kernel without IPv6 has no IPv6 listeners to ask about.
  if (const int error = collect_owners(AF_INET6, port, owners); error != 0 && error != ENOENT) return {};
  return owners;
}

}  // namespace rdk
