// Whether something listens on a loopback port, and waiting until it does.
#pragma once

#include <chrono>
#include <cstdint>

namespace rdk {

// Opens a TCP connection to 127.0.0.1:port and closes it at once.
bool port_answers(uint16_t port);

// Tries up to `attempts` times, pausing between attempts; true at the first answer.
bool wait_for_port(uint16_t port, int attempts, std::chrono::milliseconds pause);

// The console's wait for the workbench: 31 attempts a second apart. The outcome
// is not reported; callers go on either way.
void wait_console_tcp(uint16_t port);

}  // namespace rdk
