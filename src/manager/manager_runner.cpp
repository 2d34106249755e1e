#include "manager/manager_runner.h"

#include <mutex>

#include "build_settings.h"
#include "core/environment.h"
#include "core/json_member.h"
#include "core/json_reader.h"
#include "core/log.h"
#include "core/redaction.h"
#include "core/utf8_text.h"
#include "manager/node_discovery.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "texts.h"

namespace rdk::manager {

namespace fs = std::filesystem;

namespace {

constexpr size_t kTailBytes = 300;
constexpr const char* kScriptName = "roamdesk-ui-manager.js";

// The last line of `out` that is not blank, trimmed; empty when there is none.
std::string_view reply_line(std::string_view out) {
  while (!out.empty()) {
    const size_t newline = out.rfind('\n');
    std::string_view line = newline == std::string_view::npos ? out : out.substr(newline + 1);
    out = newline == std::string_view::npos ? std::string_view() : out.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::string_view text = trim_white_space(line); !text.empty()) return text;
  }
  return {};
}

// A signal leaves no exit code; the message names the signal, or the deadline
// that ended the run, in its place.
std::string exit_slot(const ProcessExit& exit) {
  if (exit.timed_out) return text::manager_timed_out();
  return exit.code ? std::to_string(*exit.code) : "signal " + std::to_string(exit.signal);
}

// Long enough for a first start's component download or a consent question, and
// for a slow machine's status; a manager past it is hung and is ended.
std::chrono::milliseconds manager_deadline(const std::vector<std::string>& args) {
  using namespace std::chrono_literals;
  const bool may_wait_long = !args.empty() && (args[0] == "start" || args[0] == "scan");
  return may_wait_long ? 15min : 3min;
}

Failure failure_of(const Json& reply) {
  const std::string error = text_member(reply, "error").value_or(text::unknown_error());
  const std::string hint = text_member(reply, "hint").value_or("");
  return Failure{hint.empty() ? error : text::manager_error_with_hint(error, hint)};
}

// Only a boolean false counts: a missing "ok" or one of another type does not.
bool said_not_ok(const Json& reply) {
  return reply.is_object() && reply.contains("ok") && reply.at("ok").is_boolean() && !reply.at("ok").get<bool>();
}

// Counts a workbench command from its start to its end, whatever the outcome.
class CountedCommand {
 public:
  CountedCommand(std::mutex& mutex, WorkbenchCommands& commands) : mutex_(mutex), commands_(commands) {
    std::lock_guard lock(mutex_);
    ++commands_.started;
  }
  ~CountedCommand() {
    std::lock_guard lock(mutex_);
    ++commands_.ended;
  }
  CountedCommand(const CountedCommand&) = delete;
  CountedCommand& operator=(const CountedCommand&) = delete;

 private:
  std::mutex& mutex_;
  WorkbenchCommands& commands_;
};

// The sub-command, the Node.js used, exit code, duration and the error text;
// a poll's unchanged outcome only at debug level.
void log_run(const std::string& sub_command, const fs::path& node, const ProcessExit& exit,
             const Result<Json>& reply, std::chrono::steady_clock::time_point started) {
  const std::string outcome = reply ? "ok" : "failed: " + reply.error();
  log::on_change(reply ? log::Level::Info : log::Level::Warning, "manager", sub_command, outcome,
                 "node " + node.string() + ", exit " + exit_slot(exit) + ", " + log::took(started));
}


Result<Json> run_once(const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                      NodeVersions& versions, const Platform& p) {
  auto node = find_node(node_places(p), versions);
  const std::string sub_command = args.empty() ? "run" : args[0];
  if (!node) {
    log::on_change(log::Level::Warning, "manager", sub_command, "no Node.js: " + node.error());
    return node.failure();
  }
  const std::optional<fs::path> dev_checkout =
      build::kDevCheckoutFallback ? std::optional<fs::path>(build::kDevCheckoutDir) : std::nullopt;
  auto script = find_manager_script(resource_dir(p), dev_checkout);
  if (!script) {
    log::on_change(log::Level::Warning, "manager", sub_command, "no script: " + script.error());
    return script.failure();
  }
  auto child_path = child_search_path(node.value(), environment_variable("PATH"));
  if (!child_path) return child_path.failure();

  std::vector<std::string> argv{script.value().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = environment_with(current_environment(), "PATH", child_path.value());
  env = environment_with(std::move(env), "RDK_APP_VERSION", build::kVersion);

  const auto started = std::chrono::steady_clock::now();
  auto exit = run_process({program_text(node.value()), std::move(argv), std::move(env), deadline});
  if (!exit) {
    Failure failed{text::manager_start_failed(node.value().string(), exit.error())};
    log::on_change(log::Level::Warning, "manager", sub_command, "failed: " + failed.text);
    return failed;
  }
  Result<Json> reply = judge_run(exit.value());
  if (reply) remember_secret_members(reply.value());  // a password or an auto-login ticket
  log_run(sub_command, node.value(), exit.value(), reply, started);
  return reply;
}

}  // namespace

Result<Json> judge_run(const ProcessExit& exit) {
  const std::string out = utf8_lossy(exit.out);
  const std::string err = utf8_lossy(exit.err);
  auto parsed = read_json(reply_line(out));
  if (!parsed || exit.timed_out) {
    return Failure{text::manager_unreadable_output(exit_slot(exit), tail(out), tail(err))};
  }
  if (!exit.success() || said_not_ok(parsed.value())) return failure_of(parsed.value());
  return parsed;
}

std::string tail(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() <= kTailBytes) return std::string(text);
  size_t start = text.size() - kTailBytes;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return "…" + std::string(text.substr(start));
}

Result<fs::path> find_manager_script(const std::optional<fs::path>& resource_dir,
                                     const std::optional<fs::path>& dev_checkout) {
  if (resource_dir) {
    fs::path shipped = *resource_dir / "desktop" / "app-tools" / kScriptName;
    if (is_existing_file(shipped)) return shipped;
  }
  if (dev_checkout) {
    fs::path checkout = *dev_checkout / ".." / ".." / "app-tools" / kScriptName;
    if (is_existing_file(checkout)) return checkout;
  }
  return Failure{text::manager_script_missing()};
}

Result<std::string> child_search_path(const fs::path& node, const std::optional<std::string>& search_path) {
  const fs::path parent = node.parent_path();
  std::string joined = parent.empty() ? "/usr/bin" : parent.string();
  if (joined.find(':') != std::string::npos) return Failure{"path segment contains separator `:`"};
  // Entries split from PATH on ":" cannot hold one themselves.
  if (search_path) joined += ":" + *search_path;
  return joined;
}

Result<Json> WorkbenchManager::run(const std::vector<std::string>& args) { return run(args, manager_deadline(args)); }

Result<Json> WorkbenchManager::run(const std::vector<std::string>& args, std::chrono::milliseconds deadline) {
  if (reads_only(args)) return run_once(args, deadline, node_versions_, platform_);
  CountedCommand counted(mutex_, commands_);
  return run_once(args, deadline, node_versions_, platform_);
}

bool reads_only(const std::vector<std::string>& args) {
  return args.size() == 1 && (args[0] == "status" || args[0] == "config");
}

WorkbenchCommands WorkbenchManager::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

}  // namespace rdk::manager
