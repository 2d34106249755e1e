// Picks the Node.js executable that runs the workbench manager: a runtime shipped
// among the app's resources wins outright; otherwise the first candidate that
// reports major version 22 or newer. Every manager run searches again; a candidate's
// version is asked once for as long as its file stays the same (NodeVersions).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "manager/node_versions.h"
#include "platform/platform.h"

namespace rdk::manager {

inline constexpr uint64_t kMinNodeMajor = 22;

// Where the search looks. `node_places()` fills it from the environment, `p`'s
// resource directory and the fixed install locations; tests pass their own.
struct NodePlaces {
  std::optional<std::filesystem::path> resource_dir;
  std::optional<std::string> roamdesk_node;  // "ROAMDESK_NODE"
  std::optional<std::string> search_path;    // "PATH"
  std::vector<std::filesystem::path> fixed;  // Homebrew, /usr/local, /usr
  std::vector<std::filesystem::path> nvm;    // nvm_nodes(), best first
};
NodePlaces node_places(const Platform& p);

// The existing regular files among the places, in search order, without duplicates.
std::vector<std::filesystem::path> node_candidates(const NodePlaces& places);

Result<std::filesystem::path> find_node(const NodePlaces& places, NodeVersions& versions);

// A version query that has not answered by then is hung: the candidate is ended.
inline constexpr std::chrono::milliseconds kNodeVersionDeadline{std::chrono::seconds(20)};

// Runs `node -p process.versions.node`; the major version, or nothing when the
// program cannot run, fails, runs past the deadline or prints something else.
std::optional<uint64_t> node_major(const std::filesystem::path& node,
                                   std::chrono::milliseconds deadline = kNodeVersionDeadline);

// Executables under $HOME/.nvm/versions/node/v*/bin/node, highest version first.
std::vector<std::filesystem::path> nvm_nodes(const std::filesystem::path& home);
std::vector<std::filesystem::path> nvm_nodes();

// What `node --version` prints ("v22.3.0"), or nothing as for node_major.
std::optional<std::string> node_version(const std::filesystem::path& node,
                                        std::chrono::milliseconds deadline = kNodeVersionDeadline);

// Why `node` is the one the search found: the place that offered it.
std::string node_origin(const std::filesystem::path& node, const NodePlaces& places);

// An unsigned decimal: digits with an optional leading "+", fitting in 64 bits.
std::optional<uint64_t> parse_version_number(std::string_view piece);

// An existing regular file, or a symbolic link to one.
bool is_existing_file(const std::filesystem::path& path);

// The program text that starts `node`: a bare file name gets "./", since a
// name without a slash would be looked up on PATH instead.
std::string program_text(const std::filesystem::path& node);

}  // namespace rdk::manager
