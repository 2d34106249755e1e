#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/language.h"

namespace rdk {
namespace {

TEST(Language, TheFirstEntryOfGLibsLanguageListDecides) {
  struct Case {
    std::map<std::string, std::string> environment;
    Language expected;
  } cases[] = {
      {{}, Language::Chinese},
      {{{"LANG", "C"}}, Language::Chinese},
      {{{"LANG", "C.UTF-8"}}, Language::Chinese},
      {{{"LANG", "POSIX"}}, Language::Chinese},
      {{{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
      {{{"LANG", "zh_TW.UTF-8"}}, Language::Chinese},
      {{{"LANG", "zh_HK"}}, Language::Chinese},
      {{{"LANG", "zh"}}, Language::Chinese},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}}, Language::English},
      {{{"LANG", "es_ES@euro"}}, Language::English},
      {{{"LANGUAGE", "en_GB:zh_CN"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
      {{{"LANGUAGE", "zh_CN:en_GB"}, {"LANG", "en_US.UTF-8"}}, Language::Chinese},
      {{{"LANGUAGE", ":fr"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
      {{{"LC_ALL", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Chinese},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Language::English},
      {{{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
      // An empty variable counts as unset.
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANGUAGE", ""}, {"LANG", ""}}, Language::Chinese},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, Language::Chinese},
  };
  for (const Case& c : cases) {
    const auto variable = [&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    std::string shown;
    for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
    EXPECT_EQ(language_from_environment(variable), c.expected) << shown;
  }
}

TEST(Language, LocalizedFillsNamedPlaceholdersOfTheChosenForm) {
  EXPECT_EQ(localized("连接失败：{error}", "Connect failed: {error}", {{"error", "timeout"}}), "连接失败：timeout");
  set_app_language(Language::English);
  EXPECT_EQ(localized("{a}与{b}", "{b} and {a}", {{"a", "x"}, {"b", "y"}}), "y and x");
  // A value is never read for placeholders; a placeholder without a value stays as written.
  EXPECT_EQ(localized("", "Failed: {error} {missing}", {{"error", "{missing}"}}), "Failed: {missing} {missing}");
  set_app_language(Language::Chinese);
}

}  // namespace
}  // namespace rdk
