// The one reader for JSON that comes from outside the app: daemon replies, the
// workbench manager's reply line, the settings file and page messages.
//
// It never throws and never recurses: the document is built with an explicit
// stack, and a text longer or nested deeper than the limits is refused, so every
// later copy, comparison or serialisation of what it returns (all of which
// recurse) stays shallow. A text with more values than the limit is refused too:
// a value costs up to about 170 bytes built (a member holding "{}"), so the byte
// limit alone would let one 4 MiB reply cost over 100 MiB; the value limit keeps
// it under about 20 MiB (tools/bench/json_reply_bench prints the figures).
// Failures carry the reader's text for the message that the caller wraps around it.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace rdk {

// The longest text the reader takes by default; a transport reading one stops here.
inline constexpr size_t kMaxJsonBytes = 4 * 1024 * 1024;

struct JsonLimits {
  size_t max_depth = 256;               // open objects and arrays at once
  size_t max_bytes = kMaxJsonBytes;     // length of the text
  size_t max_values = 100'000;          // values of any kind, containers included
};

// Exactly one JSON document, white space around it allowed; invalid UTF-8,
// trailing text and numbers out of range are failures.
Result<Json> read_json(std::string_view text, JsonLimits limits = {});

}  // namespace rdk
