// The language the app speaks, chosen once at start from the desktop's language list,
// and the catalog's texts in it (texts.h, generated from texts/catalog.json, is the list).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace rdk {

enum class Language { Chinese, English };

// The desktop's language as GLib lists it (g_get_language_names): the first of LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG that is set and not empty, read as a colon-separated list.
// Its first entry that names a language decides: Chinese for "zh" in any form, English for any
// other language; "C", "POSIX" or no entry at all keep the specified Chinese texts. The locale
// need not be installed. `variable` returns an environment variable's value or null.
Language language_from_environment(const std::function<const char*(const char*)>& variable);

// Chinese until start-up sets it, before any other thread runs.
Language app_language();
void set_app_language(Language language);

// "zh-CN" or "en": the page's language, as <html lang> names it.
std::string_view language_tag(Language language);

using TextValues = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The form for the app's language, each "{name}" replaced by its value (values are not read
// for placeholders themselves).
std::string localized(std::string_view chinese, std::string_view english, TextValues values = {});

}  // namespace rdk
