#include "core/redaction.h"

#include <glib.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/utf8_text.h"

namespace rdk {

namespace {

constexpr size_t kShortestRemembered = 4;

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return lowered;
}

const char* kind_of_name(std::string_view name) {
  return ascii_lower(name).find("pass") != std::string::npos ? "password" : "token";
}

struct Remembered {
  std::string value;
  std::string kind;
};

// Longest first, so a secret that contains another is replaced whole.
class SecretMemory {
 public:
  void add(std::string_view value, std::string_view kind) {
    std::lock_guard lock(mutex_);
    if (std::any_of(secrets_.begin(), secrets_.end(), [&](const Remembered& s) { return s.value == value; })) return;
    secrets_.push_back({std::string(value), std::string(kind)});
    std::stable_sort(secrets_.begin(), secrets_.end(),
                     [](const Remembered& a, const Remembered& b) { return a.value.size() > b.value.size(); });
  }
  std::vector<Remembered> all() const {
    std::lock_guard lock(mutex_);
    return secrets_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Remembered> secrets_;
};

SecretMemory& memory() {
  static SecretMemory secrets;
  return secrets;
}

void replace_all(std::string& text, const Remembered& secret) {
  const std::string marker = secret_marker(secret.value, secret.kind);
  for (size_t at = text.find(secret.value); at != std::string::npos; at = text.find(secret.value, at + marker.size())) {
    text.replace(at, secret.value.size(), marker);
  }
}

// Each pattern captures what it keeps before the secret (1), the secret (2) and
// what it keeps after it (3); group 1 may name the secret's kind.
constexpr const char* kSecretShapes[] = {
    // A bearer credential.
    R"((\bbearer\s+)([A-Za-z0-9._~+/=-]{4,})())",
    // A JWT (an account's access token).
    R"(()(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)())",
    // A ticket or token in a URL's query (the workbench's auto-login, a pairing code).
    R"(([?&](?:t|ticket|token|access_token|refresh_token|password)=)([^&#\s"'<>]+)())",
    // A JSON member named like a secret (not one that holds a marker already).
    R"(("[A-Za-z0-9_-]*(?:token|password|passwd|ticket|secret)[A-Za-z0-9_-]*"\s*:\s*")(?!<[a-z]+: \d+ chars>")((?:[^"\\]|\\.)+)("))",
    // A setting or a printed line such as "ADMIN_PASSWORD=…" or "password: …".
    R"((?<![<\w-])([A-Za-z0-9_-]*(?:token|password|passwd|secret)[A-Za-z0-9_-]*\s*[=:]\s*)(?!(?:true|false|null)\b)([^\s"',;&<>]{4,})())",
};

std::vector<GRegex*> compile_shapes() {
  std::vector<GRegex*> shapes;
  for (const char* pattern : kSecretShapes) {
    shapes.push_back(g_regex_new(pattern, GRegexCompileFlags(G_REGEX_CASELESS | G_REGEX_OPTIMIZE),
                                 GRegexMatchFlags(0), nullptr));
  }
  return shapes;
}

// Compiled once; a GRegex is immutable, so every thread may match with it.
const std::vector<GRegex*>& secret_shapes() {
  static const std::vector<GRegex*> shapes = compile_shapes();
  return shapes;
}

gboolean replace_shape(const GMatchInfo* match, GString* out, gpointer) {
  gchar* before = g_match_info_fetch(match, 1);
  gchar* secret = g_match_info_fetch(match, 2);
  gchar* after = g_match_info_fetch(match, 3);
  g_string_append(out, before);
  g_string_append(out, secret_marker(secret, kind_of_name(before)).c_str());
  g_string_append(out, after);
  g_free(before);
  g_free(secret);
  g_free(after);
  return FALSE;
}

std::string replace_shapes(std::string text) {
  for (GRegex* shape : secret_shapes()) {
    gchar* replaced = g_regex_replace_eval(shape, text.data(), static_cast<gssize>(text.size()), 0,
                                           GRegexMatchFlags(0), replace_shape, nullptr, nullptr);
    if (!replaced) continue;  // the text is not UTF-8 or too large for the matcher: the values above still went
    text = replaced;
    g_free(replaced);
  }
  return text;
}

}  // namespace

std::string secret_marker(std::string_view value, std::string_view kind) {
  const size_t chars = is_valid_utf8(value) ? g_utf8_strlen(value.data(), static_cast<gssize>(value.size()))
                                            : value.size();
  return "<" + std::string(kind) + ": " + std::to_string(chars) + " chars>";
}

bool is_secret_name(std::string_view name) {
  const std::string lowered = ascii_lower(name);
  for (const char* part : {"token", "password", "passwd", "ticket", "secret"}) {
    if (lowered.find(part) != std::string::npos) return true;
  }
  return false;
}

void remember_secret(std::string_view value, std::string_view kind) {
  if (value.size() < kShortestRemembered) return;
  memory().add(value, kind);
}

void remember_secret_members(const Json& value) {
  if (value.is_array()) {
    for (const Json& item : value) remember_secret_members(item);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.items()) {
    if (member.is_string() && is_secret_name(name)) remember_secret(member.get<std::string>(), kind_of_name(name));
    else remember_secret_members(member);
  }
}

std::string redact_text(std::string_view text) {
  std::string redacted(text);
  for (const Remembered& secret : memory().all()) replace_all(redacted, secret);
  return replace_shapes(std::move(redacted));
}

Json redact_json(const Json& value) {
  if (value.is_string()) return redact_text(value.get<std::string>());
  if (value.is_array()) {
    Json redacted = Json::array();
    for (const Json& item : value) redacted.push_back(redact_json(item));
    return redacted;
  }
  if (!value.is_object()) return value;
  Json redacted = Json::object();
  for (const auto& [name, member] : value.items()) {
    redacted[name] = member.is_string() && is_secret_name(name)
                         ? Json(secret_marker(member.get<std::string>(), kind_of_name(name)))
                         : redact_json(member);
  }
  return redacted;
}

}  // namespace rdk
