// Runs the workbench manager script once with a sub-command and turns its output
// into the reply (a JSON value) or one error text. Blocks until the child exits;
// a run past its deadline (15 min for "start" and "scan", 3 min otherwise) is
// ended with its process group and fails with the output text. The app's one
// WorkbenchManager keeps the count of its workbench commands (every run but
// "status" and "config"), so that a kept reply knows whether one ran since
// (WorkbenchReplies), and the Node.js versions it asked (NodeVersions).
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "manager/node_discovery.h"
#include "manager/node_versions.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace rdk::manager {

// Workbench commands started and ended so far; they differ while one runs.
struct WorkbenchCommands {
  uint64_t started = 0;
  uint64_t ended = 0;
  bool running() const { return started != ended; }
  bool operator==(const WorkbenchCommands&) const = default;
};

class WorkbenchManager {
 public:
  // The script is looked for in `p`'s resources at each run.
  explicit WorkbenchManager(const Platform& p) : platform_(p) {}

  // Node.js (find_node), the script (find_manager_script), then the child with
  // PATH led by Node.js's directory and "RDK_APP_VERSION" set. Any thread.
  Result<Json> run(const std::vector<std::string>& args);
  Result<Json> run(const std::vector<std::string>& args, std::chrono::milliseconds deadline);

  // The workbench commands of this manager so far.
  WorkbenchCommands commands() const;

  // Where its runs look for Node.js, and the versions they asked, which the
  // diagnostics' search shares.
  NodePlaces node_places() const { return manager::node_places(platform_); }
  NodeVersions& node_versions() { return node_versions_; }

 private:
  const Platform& platform_;
  mutable std::mutex mutex_;
  WorkbenchCommands commands_;
  NodeVersions node_versions_;
};

// "status" and "config" only read; every other sub-command may change the workbench.
bool reads_only(const std::vector<std::string>& args);

// <resource dir>/desktop/app-tools/roamdesk-ui-manager.js, else the development
// checkout's <dev_checkout>/../../app-tools/roamdesk-ui-manager.js (release builds
// have no checkout to fall back to).
Result<std::filesystem::path> find_manager_script(const std::optional<std::filesystem::path>& resource_dir,
                                                  const std::optional<std::filesystem::path>& dev_checkout);

// The child's PATH: Node.js's directory, then the entries of `search_path`.
Result<std::string> child_search_path(const std::filesystem::path& node, const std::optional<std::string>& search_path);

// A finished run as its outcome: the last non-blank stdout line read as JSON (within
// the outside-JSON limits), failing on a non-zero exit or an "ok" of false.
Result<Json> judge_run(const ProcessExit& exit);

// Output shortened for messages: trimmed, and when longer than 300 bytes "…" and
// the last 300 bytes, cut forward to a UTF-8 character boundary.
std::string tail(std::string_view text);

}  // namespace rdk::manager
