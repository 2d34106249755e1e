#include "platform/loopback_listener.h"

#include <arpa/inet.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace rdk {

namespace {

constexpr std::string_view kListening = "0A";

// The kernel prints each 32-bit word of an address as it lies in memory
// (network order read as a host integer), and the port as a plain number.
struct SocketAddress {
  std::vector<uint32_t> words;  // one for IPv4, four for IPv6
  uint16_t port = 0;
};

bool parse_hex(std::string_view text, uint32_t& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:4A67", or 32 hex digits, a colon and the port.
bool parse_address(std::string_view text, SocketAddress& address) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon % 8 != 0 || (colon != 8 && colon != 32)) return false;
  for (size_t at = 0; at < colon; at += 8) {
    uint32_t word = 0;
    if (!parse_hex(text.substr(at, 8), word)) return false;
    address.words.push_back(word);
  }
  uint32_t port = 0;
  if (!parse_hex(text.substr(colon + 1), port) || port > 0xFFFF) return false;
  address.port = static_cast<uint16_t>(port);
  return true;
}

// A listener there takes connections made to 127.0.0.1.
bool takes_ipv4_loopback(const std::vector<uint32_t>& w) {
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  if (w.size() == 1) return w[0] == INADDR_ANY || w[0] == loopback;
  const bool wildcard = w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0;
  const bool mapped_loopback = w[0] == 0 && w[1] == 0 && w[2] == htonl(0xFFFF) && w[3] == loopback;
  return wildcard || mapped_loopback;
}

// Lines of /proc/net/tcp{,6}: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...".
void collect_owners(const char* table, uint16_t port, std::vector<uid_t>& owners) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);  // the heading
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    SocketAddress address;
    if (state != kListening || !parse_address(local, address) || address.port != port) continue;
    if (!takes_ipv4_loopback(address.words)) continue;
    uid_t owner = 0;
    auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
    if (error == std::errc() && end == uid.data() + uid.size()) owners.push_back(owner);
  }
}

}  // namespace

std::vector<uid_t> loopback_listener_owners(uint16_t port) {
  std::vector<uid_t> owners;
  collect_owners("/proc/net/tcp", port, owners);
  collect_owners("/proc/net/tcp6", port, owners);
  return owners;
}

}  // namespace rdk
