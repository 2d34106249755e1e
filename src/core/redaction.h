// Secrets never reach a log line or a diagnostics bundle: each one is replaced
// by a marker that keeps only its kind and length, "<token: 43 chars>".
//
// Two nets catch them. Values this process knows to be secrets (a daemon token,
// an account token, an auto-login ticket, a password) are remembered once and
// replaced wherever they appear; pieces that look like secrets (a bearer
// credential, a JWT, a ticket or token in a URL's query, a JSON member or a
// setting named like a secret) are replaced even when nobody remembered them.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace rdk {

// "<token: 43 chars>", or "<password: 12 chars>" for `kind` "password".
std::string secret_marker(std::string_view value, std::string_view kind = "token");

// A member name that holds a secret: it names a token, password, ticket or secret.
bool is_secret_name(std::string_view name);

// Remembers `value` for every later `redact_text` in this process; values of
// fewer than 4 characters are too common to replace and are skipped.
void remember_secret(std::string_view value, std::string_view kind = "token");

// Remembers every string under a secret-named member of `value`.
void remember_secret_members(const Json& value);

// `text` with every remembered secret and every secret-shaped piece replaced.
std::string redact_text(std::string_view text);

// `value` with every string under a secret-named member replaced, and every
// other string redacted as text.
Json redact_json(const Json& value);

}  // namespace rdk
