// Whether something listens on a loopback port, and waiting until it does.
#pragma once

#include <chrono>
#include <cstdint>

namespace rdk {

// Opens a TCP connection to 127.0.0.1:port and closes it at once.
bool port_answers(uint16_t port);

struct PortWait {
  int attempts;
  std::chrono::milliseconds pause;  // between two attempts
};

// How long a show waits for the workbench: 31 attempts a second apart.
inline constexpr PortWait kConsolePortWait{31, std::chrono::seconds(1)};

// Tries up to `wait.attempts` times; true at the first answer.
bool wait_for_port(uint16_t port, PortWait wait);

}  // namespace rdk
