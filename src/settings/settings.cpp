#include "settings/settings.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "core/atomic_file.h"
#include "platform/platform.h"

namespace rdk {

std::filesystem::path user_config_path() { return home_dir() / ".roamdesk" / "v2" / "config.json"; }

Json read_user_config() {
  std::ifstream file(user_config_path(), std::ios::binary);
  if (!file) return Json::object();
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return Json::object();
  // The parser rejects invalid UTF-8 and trailing text.
  Json document = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  return document.is_discarded() ? Json::object() : document;
}

bool app_setting_bool(const std::string& key) {
  Json document = read_user_config();
  if (!document.is_object()) return true;
  auto settings = document.find("appSettings");
  if (settings == document.end() || !settings->is_object()) return true;
  auto member = settings->find(key);
  if (member == settings->end() || !member->is_boolean()) return true;
  return member->get<bool>();
}

std::string config_text(const Json& document) { return document.dump(2); }

Status write_app_setting(const std::string& key, bool value) {
  // Serialised so that two changes at once from this app never lose one;
  // other programs writing the file are not locked out.
  static std::mutex writing;
  std::lock_guard lock(writing);

  Json document = read_user_config();
  if (!document.is_object()) document = Json::object();
  Json& settings = document["appSettings"];
  if (!settings.is_object()) settings = Json::object();
  settings[key] = value;
  return write_file_atomically(user_config_path(), config_text(document));
}

Json app_settings() {
  return {{"autostart", app_setting_bool("autostart")},
          {"trayVisible", app_setting_bool("trayVisible")},
          {"autoOpenConsole", app_setting_bool("autoOpenConsole")}};
}

}  // namespace rdk
