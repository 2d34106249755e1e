#include "settings/settings_commands.h"

#include "core/log.h"
#include "settings/settings.h"

namespace rdk {

namespace {

constexpr Command<> kGet{"app_settings_get"};
constexpr Command<SettingsChangeArgs> kSet{"app_settings_set", RunsOn::OwnTask};

// The switch as config.json holds it, or as it starts.
bool setting_value(std::string_view key) {
  return app_setting_bool(std::string(key), !SettingsChangeArgs::off_by_default(key));
}

Status change(std::string_view key, std::optional<bool> value, const SettingEffects& effects) {
  if (!value) return {};
  log::info("settings", std::string(key) + " set to " + (*value ? "true" : "false"));
  if (Status written = write_app_setting(std::string(key), *value); !written) return written;
  auto effect = effects.find(key);
  return effect == effects.end() ? Status{} : effect->second(*value);
}

Result<Json> set_app_settings(const SettingsChangeArgs& args, const SettingEffects& effects, BlockingPool& blocking) {
  Status outcome;
  std::apply([&](auto... field) { ((outcome = change(field.key, args.*field.member, effects)) && ...); },
             SettingsChangeArgs::fields());
  if (!outcome) return outcome.failure();
  return run_blocking(blocking, [] { return Result<Json>(app_settings()); });
}

}  // namespace

Json app_settings() {
  Json settings = Json::object();
  std::apply([&](auto... field) { ((settings[std::string(field.key)] = setting_value(field.key)), ...); },
             SettingsChangeArgs::fields());
  return settings;
}

std::vector<CommandSpec> settings_commands() { return {spec_of(kGet), spec_of(kSet)}; }

void plug_settings_commands(CommandSurface& surface, SettingEffects effects) {
  surface.plug(kGet, []() -> Result<Json> { return app_settings(); });
  surface.plug(kSet, [&surface, effects = std::move(effects)](const SettingsChangeArgs& args) {
    return set_app_settings(args, effects, surface.blocking_pool());
  });
}

void apply_settings_at_start(const SettingEffects& effects) {
  for (const auto& [key, effect] : effects) {
    if (Status applied = effect(setting_value(key)); !applied) {
      log::warning("settings", key + " not applied at start: " + applied.error());
    }
  }
}

}  // namespace rdk
