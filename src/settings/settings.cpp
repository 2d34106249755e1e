#include "settings/settings.h"

#include "core/atomic_file.h"
#include "core/os_error.h"
#include "core/file_bytes.h"
#include "core/json_reader.h"
#include "platform/platform.h"

namespace rdk {

namespace {

// The file holds three switches and the workbench's "ui" record: tighter limits
// than other replies, also because the written form indents every level.
constexpr JsonLimits kConfigLimits{.max_depth = 64, .max_bytes = 1024 * 1024};

// What the file held when it was read.
struct ConfigFile {
  enum class State { Missing, Unreadable, Unparsable, Read } state;
  Json document;            // when Read
  std::string read_failure;  // when Unreadable: the system's text
};

ConfigFile read_config_file() {
  auto bytes = read_file_bounded(user_config_path(), kConfigLimits.max_bytes);
  if (!bytes) return {ConfigFile::State::Unreadable, {}, bytes.error()};
  if (!bytes.value()) return {ConfigFile::State::Missing, {}, {}};
  auto document = read_json(*bytes.value(), kConfigLimits);
  if (!document) return {ConfigFile::State::Unparsable, {}, {}};
  return {ConfigFile::State::Read, std::move(document).value(), {}};
}

// A file about to be replaced by a fresh document keeps its bytes beside it; a
// later one replaces an earlier copy.
Status keep_replaced_file() {
  const auto path = user_config_path();
  std::error_code ec;
  std::filesystem::copy_file(path, corrupt_config_path(), std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return Failure{os_error_text(ec.value())};
  return {};
}

}  // namespace

std::filesystem::path user_config_path() { return home_dir() / ".roamdesk" / "v2" / "config.json"; }

std::filesystem::path corrupt_config_path() { return home_dir() / ".roamdesk" / "v2" / "config.json.corrupt"; }

Json read_user_config() {
  ConfigFile file = read_config_file();
  return file.state == ConfigFile::State::Read ? std::move(file.document) : Json::object();
}

uint16_t workbench_port(const Json& config) {
  const Json ui = config.is_object() ? config.value("ui", Json()) : Json();
  if (ui.is_object() && ui.contains("port") && ui["port"].is_number_integer() && ui["port"].get<int64_t>() >= 0 &&
      ui["port"].get<int64_t>() <= 65535) {
    return static_cast<uint16_t>(ui["port"].get<int64_t>());
  }
  return 3001;
}

bool app_setting_bool(const std::string& key, bool fallback) {
  Json document = read_user_config();
  if (!document.is_object()) return fallback;
  auto settings = document.find("appSettings");
  if (settings == document.end() || !settings->is_object()) return fallback;
  auto member = settings->find(key);
  if (member == settings->end() || !member->is_boolean()) return fallback;
  return member->get<bool>();
}

std::string config_text(const Json& document) { return document.dump(2); }

Status write_app_setting(const std::string& key, bool value) {
  // The file as it is, with the change: composed again right before the rename,
  // so a "ui" record the manager renamed into place meanwhile is kept. The write's
  // lock serialises this app's own changes; the manager does not take it.
  const auto with_change = [&key, value]() -> Result<std::string> {
    ConfigFile file = read_config_file();
    // What cannot be read is not known, so it is never replaced.
    if (file.state == ConfigFile::State::Unreadable) return Failure{file.read_failure};
    Json document = std::move(file.document);
    if (file.state == ConfigFile::State::Missing) document = Json::object();
    if (!document.is_object()) {
      if (Status kept = keep_replaced_file(); !kept) return kept.failure();
      document = Json::object();
    }
    Json& settings = document["appSettings"];
    if (!settings.is_object()) settings = Json::object();
    settings[key] = value;
    return config_text(document);
  };
  return write_file_atomically(user_config_path(), with_change, kPrivateFileModes);
}

}  // namespace rdk
