#include "app/diagnostics_report.h"

#include <functional>
#include <future>
#include <memory>

#include "build_settings.h"
#include "console/port_probe.h"
#include "core/file_bytes.h"
#include "core/json_reader.h"
#include "core/local_time.h"
#include "core/log.h"
#include "core/log_file.h"
#include "core/redaction.h"
#include "core/utf8_text.h"
#include "daemon/daemon_client.h"
#include "daemon/discovery_inputs.h"
#include "manager/manager_runner.h"
#include "manager/node_discovery.h"
#include "platform/loopback_listener.h"
#include "platform/system_facts.h"
#include "settings/settings.h"

namespace rdk {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

// A part on the pool, left behind when it hangs: its answer is kept by whoever
// still holds it. One the pool cannot run, or that throws, says why.
std::shared_future<std::string> in_background(BlockingPool& pool, std::function<std::string()> part) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::shared_future<std::string> settled = answer->get_future().share();
  pool.submit([part = std::move(part)]() -> Result<Json> { return Json(part()); },
              [answer](const Result<Json>& done) {
                answer->set_value(done ? done.value().get<std::string>() : "failed: " + done.error());
              });
  return settled;
}

std::string settled(const std::shared_future<std::string>& answer, Clock::time_point deadline) {
  if (answer.wait_until(deadline) != std::future_status::ready) {
    return "no answer within " + std::to_string(kPartDeadline.count()) + " s";
  }
  return answer.get();
}

std::string reply_text(const Result<Json>& reply) {
  if (!reply) return "failed: " + reply.error() + "\n";
  remember_secret_members(reply.value());  // the logs read later may hold them
  return redact_json(reply.value()).dump(2) + "\n";
}

std::string daemon_status(const daemon::DaemonClient& daemon) {
  auto endpoint = daemon.discover();
  if (!endpoint) return "failed: " + endpoint.error() + "\n";
  const daemon::AttemptOutcome reply =
      daemon::attempt(endpoint.value(), "GET", "/status", std::nullopt, std::chrono::seconds(3));
  if (auto* error = std::get_if<daemon::AttemptError>(&reply)) {
    return endpoint.value().base_url + "\nfailed: " + daemon::format_err(*error) + "\n";
  }
  return endpoint.value().base_url + "\n" + redact_json(std::get<Json>(reply)).dump(2) + "\n";
}

std::string node_choice(manager::WorkbenchManager& manager) {
  const manager::NodePlaces places = manager.node_places();
  auto node = manager::find_node(places, manager.node_versions());
  if (!node) return "failed: " + node.error();
  const auto version = manager::node_version(node.value(), std::chrono::seconds(3));
  return node.value().string() + " " + version.value_or("(version unknown)") + ", " +
         manager::node_origin(node.value(), places);
}

std::string manager_reply(manager::WorkbenchManager& manager, const char* sub_command) {
  return reply_text(manager.run({sub_command}, std::chrono::milliseconds(kPartDeadline) - std::chrono::milliseconds(500)));
}

// The file as text; JSON redacted member by member.
std::string file_text(const fs::path& path, bool json) {
  auto bytes = read_file_bounded(path, kMaxFileBytes);
  if (!bytes) return "unreadable: " + bytes.error() + "\n";
  if (!bytes.value()) return "(none)\n";
  const std::string text = utf8_lossy(*bytes.value());
  if (json) {
    if (auto parsed = read_json(text)) return redact_json(parsed.value()).dump(2) + "\n";
  }
  return text;  // redacted with every file at the end
}

std::string port_line(uint16_t port, const char* role) {
  std::string line = std::to_string(port) + " (" + role + "): ";
  if (!port_answers(port)) return line + "no answer\n";
  line += "answers";
  for (uid_t owner : loopback_listener_owners(port)) line += ", listener uid " + std::to_string(owner);
  return line + "\n";
}

std::string ports(const Json& config, const std::vector<uint16_t>& daemon_ports) {
  std::string lines;
  for (size_t i = 0; i < daemon_ports.size(); ++i) {
    lines += port_line(daemon_ports[i], i + 2 < daemon_ports.size() ? "RDK_DAEMON_PORT" : "daemon");
  }
  return lines + port_line(workbench_port(config), "workbench");
}

std::string tray_host() {
  const std::optional<bool> present = tray_host_registered(std::chrono::seconds(2));
  if (!present) return "unknown (no session bus answered)";
  return *present ? "present" : "absent";
}

// The folder, and why the log file is not used when it is not.
std::string log_folder_text() {
  log::flush();  // the file's first opening is over
  const std::optional<std::string> unused = log::file_unused_because();
  return log_folder().string() + (unused ? " (not used: " + *unused + ")" : "");
}

std::string summary(const std::string& toolkit, const std::string& tray, const std::string& node,
                    const std::string& port_lines) {
  const SystemFacts facts = system_facts();
  return std::string(build::kProductName) + " diagnostics, " + local_time_iso8601() + "\n" +
         "App: " + build::kProductName + " " + build::kVersion + " (" + build::kBundleId + ")\n" +
         "OS: " + facts.os + "\n" +
         "Desktop: " + facts.desktop + "\n" +
         "Session type: " + facts.session_type + "\n" +
         "Tray host: " + tray + "\n" +
         "Toolkit: " + toolkit + "\n" +
         "Node.js for the manager: " + node + "\n" +
         "Log folder: " + log_folder_text() + "\n" +
         "Ports:\n" + port_lines;
}

// Only a folder the log uses: another's may hold anything.
std::vector<ReportFile> logs() {
  std::vector<ReportFile> files;
  if (log::file_unused_because()) return files;
  for (const char* suffix : {".2", ".1", ""}) {
    const std::string name = std::string(LogFile::kFileName) + suffix;
    const fs::path path = log_folder() / name;
    std::error_code ec;
    if (fs::exists(path, ec)) files.push_back({"logs/" + name, file_text(path, false)});
  }
  return files;
}

}  // namespace

std::vector<ReportFile> gather_diagnostics(const ReportSources& sources) {
  const daemon::DaemonClient& daemon = sources.daemon;
  BlockingPool& pool = sources.pool;
  // The secrets of config.json and the token files first: every redaction below knows them.
  const Json config = read_user_config();
  remember_secret_members(config);
  (void)daemon::read_daemon_tokens(daemon.places().token_files);
  const Clock::time_point deadline = Clock::now() + kPartDeadline;
  auto daemon_reply = in_background(pool, [&daemon] { return daemon_status(daemon); });
  manager::WorkbenchManager& manager = sources.manager;
  auto status = in_background(pool, [&manager] { return manager_reply(manager, "status"); });
  auto manager_config = in_background(pool, [&manager] { return manager_reply(manager, "config"); });
  auto node = in_background(pool, [&manager] { return node_choice(manager); });
  auto tray = in_background(pool, tray_host);
  auto port_lines = in_background(pool, [config, ports_of_daemon = daemon.places().ports] {
    return ports(config, ports_of_daemon);
  });

  std::vector<ReportFile> files;
  files.push_back({"summary.txt", summary(sources.toolkit, settled(tray, deadline), settled(node, deadline),
                                          settled(port_lines, deadline))});
  files.push_back({"daemon-status.txt", settled(daemon_reply, deadline)});
  files.push_back({"manager-status.txt", settled(status, deadline)});
  files.push_back({"manager-config.txt", settled(manager_config, deadline)});
  files.push_back({"config.json", file_text(user_config_path(), true)});
  files.push_back({"autostart.desktop", file_text(login_item_file(), false)});
  log::flush();
  for (ReportFile& log : logs()) files.push_back(std::move(log));
  // Failure texts quote outside output too: every file passes the redaction once more.
  for (ReportFile& file : files) file.text = redact_text(file.text);
  return files;
}

}  // namespace rdk
