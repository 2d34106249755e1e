// TCP listeners for code that probes ports or asks who listens: on 127.0.0.1 at
// a free port, on any address, and one of another user.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace rdk::test {

// The unprivileged user whose listeners stand for another local user's (the tests run as root).
inline constexpr uid_t kNobody = 65534;

class LoopbackListener {
 public:
  explicit LoopbackListener(uint16_t port = 0) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int reuse = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_port = htons(port);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 64);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  uint16_t port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// A port where nothing listens (it was free a moment ago).
inline uint16_t closed_port() {
  LoopbackListener listener;
  const uint16_t port = listener.port();
  listener.close();
  return port;
}

// A listening socket of this process on `address` (IPv4 or IPv6 text) at `port`
// (0: a free one), IPv6-only when asked.
struct Listening {
  explicit Listening(const char* address, uint16_t wanted_port = 0, bool v6_only = false) {
    sockaddr_storage storage{};
    socklen_t length;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(wanted_port);
      length = sizeof *v4;
    } else {
      inet_pton(AF_INET6, address, &v6->sin6_addr);
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(wanted_port);
      length = sizeof *v6;
    }
    fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int only = v6_only ? 1 : 0;
    if (storage.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, 4) != 0) return;
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  }
  ~Listening() { close(fd); }
  int fd;
  uint16_t port = 0;
};

// A listener of another user, held by a child process until the object goes.
class OtherUsersListener {
 public:
  OtherUsersListener(uid_t user, const char* address, uint16_t port) {
    int ready[2], hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(hold[1]);
      if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(1);
      Listening listening(address, port);
      if (listening.port == port && write(ready[1], "r", 1) == 1) {
        char end;
        while (read(hold[0], &end, 1) > 0) {
        }
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    char answer;
    listening_ = child_ > 0 && read(ready[0], &answer, 1) == 1;
    close(ready[0]);
  }
  ~OtherUsersListener() {
    if (hold_ >= 0) close(hold_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  bool listening() const { return listening_; }

 private:
  pid_t child_ = -1;
  int hold_ = -1;
  bool listening_ = false;
};

}  // namespace rdk::test
