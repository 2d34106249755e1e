#include "core/language.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace rdk {
namespace {

std::atomic<Language> chosen{Language::Chinese};

// An entry such as "en_US.UTF-8", "zh_TW", "de" or "C.UTF-8": its language is what comes before
// the territory, codeset and modifier.
std::string_view entry_language(std::string_view entry) { return entry.substr(0, entry.find_first_of("_.@")); }

}  // namespace

Language language_from_environment(const std::function<const char*(const char*)>& variable) {
  static constexpr std::array<const char*, 4> kOrder = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::string_view list;
  for (const char* name : kOrder) {
    const char* value = variable(name);
    if (value && *value) {
      list = value;
      break;
    }
  }
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view language = entry_language(list.substr(0, colon));
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    if (language.empty()) continue;
    if (language == "C" || language == "POSIX" || language == "zh") return Language::Chinese;
    return Language::English;
  }
  return Language::Chinese;
}

Language app_language() { return chosen.load(std::memory_order_relaxed); }

void set_app_language(Language language) { chosen.store(language, std::memory_order_relaxed); }

std::string_view language_tag(Language language) { return language == Language::English ? "en" : "zh-CN"; }

std::string localized(std::string_view chinese, std::string_view english, TextValues values) {
  const std::string_view form = app_language() == Language::English ? english : chinese;
  std::string text;
  size_t at = 0;
  while (at < form.size()) {
    const size_t open = form.find('{', at);
    const size_t close = open == std::string_view::npos ? open : form.find('}', open);
    if (close == std::string_view::npos) break;
    text.append(form, at, open - at);
    const std::string_view name = form.substr(open + 1, close - open - 1);
    const auto value = std::find_if(values.begin(), values.end(), [&](const auto& pair) { return pair.first == name; });
    text.append(value == values.end() ? form.substr(open, close - open + 1) : value->second);
    at = close + 1;
  }
  text.append(form.substr(at));
  return text;
}

}  // namespace rdk
