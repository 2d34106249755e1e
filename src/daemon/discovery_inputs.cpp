#include "daemon/discovery_inputs.h"

#include <charconv>

#include "core/file_bytes.h"
#include "core/log.h"
#include "core/redaction.h"
#include "core/utf8_text.h"

namespace rdk::daemon {

namespace {

// A token is a line of text; anything much longer is not a token file.
constexpr size_t kMaxTokenFileBytes = 64 * 1024;

std::optional<std::string> read_token_file(const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, kMaxTokenFileBytes);
  if (!bytes || !bytes.value() || bytes.value()->size() > kMaxTokenFileBytes) return std::nullopt;
  return bytes.value();
}

}  // namespace

std::vector<DaemonToken> read_daemon_tokens(const std::vector<TokenFile>& files) {
  std::vector<DaemonToken> tokens;
  // Which file gave which token, for the log. No ":" or "=" after the file's
  // name: the log's redaction would take the word after it for a secret.
  std::string sources;
  for (const auto& [path, root_daemon] : files) {
    auto bytes = read_token_file(path);
    std::string token = bytes && is_valid_utf8(*bytes) ? std::string(trim_white_space(*bytes)) : "";
    sources += (sources.empty() ? "" : ", ") + path.string() +
               (token.empty() ? " (no token)" : " (token " + std::to_string(tokens.size() + 1) + ")");
    if (token.empty()) continue;
    remember_secret(token);
    tokens.push_back({std::move(token), root_daemon});
  }
  log::on_change(log::Level::Info, "daemon", "token files", sources);
  return tokens;
}

std::optional<uint16_t> parse_port_override(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string trimmed(trim_white_space(text));
  std::string_view digits = trimmed;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint16_t port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return port;
}

}  // namespace rdk::daemon
