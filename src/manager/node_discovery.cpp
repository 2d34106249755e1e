#include "manager/node_discovery.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "build_settings.h"
#include "core/environment.h"
#include "core/utf8_text.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "texts.h"

namespace rdk::manager {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    pieces.push_back(text.substr(start, at - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

Failure version_failure(const fs::path& first, std::optional<uint64_t> major) {
  const std::string version = major ? "v" + std::to_string(*major) : text::node_does_not_run();
  return Failure{text::node_version_unsuitable(first.string(), version, build::kNodeDownloadUrl)};
}

using Version = std::tuple<uint64_t, uint64_t, uint64_t>;

struct NvmEntry {
  Version version;
  fs::path node;
};

// "v22.3.0" (pieces after the third ignored) → (22, 3, 0); anything else → nothing.
std::optional<Version> nvm_version(const std::string& name) {
  if (name.empty() || name[0] != 'v') return std::nullopt;
  std::vector<std::string> pieces = split(name.substr(1), '.');
  if (pieces.size() < 3) return std::nullopt;
  auto major = parse_version_number(pieces[0]);
  auto minor = parse_version_number(pieces[1]);
  auto patch = parse_version_number(pieces[2]);
  if (!major || !minor || !patch) return std::nullopt;
  return Version{*major, *minor, *patch};
}

}  // namespace

std::optional<uint64_t> parse_version_number(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

bool is_existing_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);  // follows symbolic links
}

std::string program_text(const fs::path& node) {
  return node.has_parent_path() ? node.string() : (fs::path(".") / node).string();
}

std::optional<uint64_t> node_major(const fs::path& node, std::chrono::milliseconds deadline) {
  auto exit = run_process({program_text(node), {"-p", "process.versions.node"}, std::nullopt, deadline});
  if (!exit || !exit.value().success()) return std::nullopt;
  const std::string out = utf8_lossy(exit.value().out);
  const std::string_view version = trim_white_space(out);
  return parse_version_number(version.substr(0, version.find('.')));
}

std::optional<std::string> node_version(const fs::path& node, std::chrono::milliseconds deadline) {
  auto exit = run_process({program_text(node), {"--version"}, std::nullopt, deadline});
  if (!exit || !exit.value().success()) return std::nullopt;
  return std::string(trim_white_space(utf8_lossy(exit.value().out)));
}

std::string node_origin(const fs::path& node, const NodePlaces& places) {
  if (places.resource_dir && node == *places.resource_dir / "runtime" / "bin" / "node") {
    return "the runtime shipped among the app's resources";
  }
  const std::string found = "the first of version " + std::to_string(kMinNodeMajor) + " or newer, found ";
  if (places.roamdesk_node && node == fs::path(*places.roamdesk_node)) return found + "through ROAMDESK_NODE";
  if (places.search_path) {
    for (const std::string& entry : split(*places.search_path, ':')) {
      if (node == fs::path(entry) / "node") return found + "on PATH";
    }
  }
  if (std::find(places.nvm.begin(), places.nvm.end(), node) != places.nvm.end()) return found + "among nvm's versions";
  return found + "in a fixed install location";
}

std::vector<fs::path> nvm_nodes(const fs::path& home) {
  std::vector<NvmEntry> entries;
  std::error_code ec;
  fs::directory_iterator listing(home / ".nvm" / "versions" / "node", ec);
  if (ec) return {};
  for (auto it = listing; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    fs::path node = it->path() / "bin" / "node";
    if (!is_existing_file(node)) continue;
    if (auto version = nvm_version(utf8_lossy(it->path().filename().string()))) {
      entries.push_back({*version, std::move(node)});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NvmEntry& a, const NvmEntry& b) { return a.version > b.version; });
  std::vector<fs::path> nodes;
  for (auto& entry : entries) nodes.push_back(std::move(entry.node));
  return nodes;
}

std::vector<fs::path> nvm_nodes() { return nvm_nodes(home_dir()); }

NodePlaces node_places(const Platform& p) {
  return {resource_dir(p), environment_variable("ROAMDESK_NODE"), environment_variable("PATH"),
          {"/opt/homebrew/bin/node", "/usr/local/bin/node", "/usr/bin/node"}, nvm_nodes()};
}

std::vector<fs::path> node_candidates(const NodePlaces& places) {
  std::vector<fs::path> candidates;
  auto add = [&](const fs::path& path) {
    if (!is_existing_file(path)) return;
    // fs::path equality compares component by component.
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) candidates.push_back(path);
  };
  if (places.roamdesk_node) add(*places.roamdesk_node);
  if (places.search_path) {
    for (const std::string& entry : split(*places.search_path, ':')) add(fs::path(entry) / "node");
  }
  for (const fs::path& path : places.fixed) add(path);
  for (const fs::path& path : places.nvm) add(path);
  return candidates;
}

Result<fs::path> find_node(const NodePlaces& places, NodeVersions& versions) {
  if (places.resource_dir) {
    fs::path shipped = *places.resource_dir / "runtime" / "bin" / "node";
    if (is_existing_file(shipped)) return shipped;
  }
  const std::vector<fs::path> candidates = node_candidates(places);
  if (candidates.empty()) return Failure{text::node_not_found(build::kNodeDownloadUrl)};
  // The failure names the first candidate's answer; asking it again could cost another deadline.
  std::optional<uint64_t> first_major;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::optional<uint64_t> major = versions.major(candidates[i]);
    if (major && *major >= kMinNodeMajor) return candidates[i];
    if (i == 0) first_major = major;
  }
  return version_failure(candidates.front(), first_major);
}

}  // namespace rdk::manager
