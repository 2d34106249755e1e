#include "console/port_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace rdk {

bool port_answers(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool wait_for_port(uint16_t port, PortWait wait) {
  for (int attempt = 1; attempt <= wait.attempts; ++attempt) {
    if (port_answers(port)) return true;
    if (attempt < wait.attempts) std::this_thread::sleep_for(wait.pause);
  }
  return false;
}

}  // namespace rdk
