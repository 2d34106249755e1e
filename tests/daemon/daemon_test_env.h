// The surroundings of one daemon test: a temporary HOME holding the token
// files, the ports to probe, and a client of its own with those places.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "daemon/daemon_client.h"
#include "daemon/discovery_inputs.h"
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
  // The client, built with the test's places at its first use.
  daemon::DaemonClient& client() {
    if (!client_) client_.emplace(places());
    return *client_;
  }
  // The token files in the temporary HOME: a system-wide one (absent unless
  // written) and the per-user one; `probe_first`, then the contract ports.
  daemon::DaemonPlaces places() const {
    std::vector<uint16_t> ports = first_ports_;
    ports.push_back(daemon::kContractPort);
    ports.push_back(daemon::kFallbackPort);
    return {{{system_token_file(), true}, {user_token_file()}}, ports};
  }
  std::filesystem::path system_token_file() const { return home_.path() / "system" / "api-token"; }
  std::filesystem::path user_token_file() const { return home_.path() / ".roamdesk" / "v2" / "api-token"; }

  void write_system_token(const std::string& bytes) { write_file(system_token_file(), bytes); }
  void write_user_token(const std::string& bytes) { write_file(user_token_file(), bytes); }
  // Ports probed before the contract ports, as the port override's would be.
  void probe_first(std::initializer_list<int> ports) { first_ports_.assign(ports.begin(), ports.end()); }

  // Tests that need the contract ports to themselves (a daemon there, or nothing).
  bool contract_ports_free() const {
    return port_is_free(daemon::kContractPort) && port_is_free(daemon::kFallbackPort);
  }

  TempHome home_;
  std::vector<uint16_t> first_ports_;
  std::optional<daemon::DaemonClient> client_;
};

#define SKIP_UNLESS_CONTRACT_PORTS_FREE() \
  if (!contract_ports_free()) GTEST_SKIP() << "something listens on 19527 or 19627"

}  // namespace rdk::test
