// The surroundings of one daemon test: a temporary HOME holding the per-user
// token file, RDK_DAEMON_PORT, and an endpoint cache as empty as at process start.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "daemon/daemon_client.h"
#include "daemon/discovery_inputs.h"
#include "platform/daemon_token_file.h"
#include "support/temp_home.h"

namespace rdk::test {

// Whether a listening socket could be opened on 127.0.0.1:port right now.
inline bool port_is_free(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return free;
}

class DaemonTest : public testing::Test {
 protected:
  void SetUp() override {
    // A real installation's token would join every discovery.
    if (std::filesystem::exists(system_daemon_token_file())) GTEST_SKIP() << "a system-wide daemon token exists";
    daemon::forget_cached_endpoint();
  }

  void write_user_token(const std::string& bytes) {
    write_file(home_.path() / ".roamdesk" / "v2" / "api-token", bytes);
  }
  void set_port_override(const std::string& value) { port_override_.emplace("RDK_DAEMON_PORT", value); }

  // Tests that need the contract ports to themselves (a daemon there, or nothing).
  bool contract_ports_free() const {
    return port_is_free(daemon::kContractPort) && port_is_free(daemon::kFallbackPort);
  }

  TempHome home_;
  ScopedEnv no_port_override_{"RDK_DAEMON_PORT", std::nullopt};
  std::optional<ScopedEnv> port_override_;
};

#define SKIP_UNLESS_CONTRACT_PORTS_FREE() \
  if (!contract_ports_free()) GTEST_SKIP() << "something listens on 19527 or 19627"

}  // namespace rdk::test
