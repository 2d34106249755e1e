// What discovery probes with: the tokens from the token files and the ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rdk::daemon {

inline constexpr uint16_t kContractPort = 19527;
inline constexpr uint16_t kFallbackPort = 19627;

// The trimmed, non-empty contents of the system-wide then the per-user token
// file; unreadable, non-UTF-8 or oversized (64 KiB) files are
// skipped, equal tokens both kept.
std::vector<std::string> read_daemon_tokens();

// "RDK_DAEMON_PORT" when it parses (see parse_port_override), then 19527 and 19627.
std::vector<uint16_t> probe_ports();

// Trimmed; an optional "+", then decimal digits only, at most 65535.
std::optional<uint16_t> parse_port_override(std::string_view text);

}  // namespace rdk::daemon
