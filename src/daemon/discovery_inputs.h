// What discovery probes with: the tokens from the token files, the contract
// ports, and the port override's reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rdk::daemon {

inline constexpr uint16_t kContractPort = 19527;
inline constexpr uint16_t kFallbackPort = 19627;

// A file that may hold the daemon's API token.
struct TokenFile {
  std::filesystem::path path;
  // The system-wide file, which the root-installed daemon writes: the daemon
  // that takes its token runs as root.
  bool root_daemon = false;
};

struct DaemonToken {
  std::string text;
  bool root_daemon;  // read from a root daemon's file
};

// The trimmed, non-empty contents of `files`, in their order; unreadable,
// non-UTF-8 or oversized (64 KiB) files are skipped, equal tokens both kept.
std::vector<DaemonToken> read_daemon_tokens(const std::vector<TokenFile>& files);

// Trimmed; an optional "+", then decimal digits only, at most 65535.
std::optional<uint16_t> parse_port_override(std::string_view text);

}  // namespace rdk::daemon
