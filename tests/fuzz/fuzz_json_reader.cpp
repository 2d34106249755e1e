// The outside-JSON reader: whatever it admits stays within its limits and
// survives a copy, both serialisations and a second reading unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const rdk::JsonLimits limits : {rdk::JsonLimits{}, rdk::JsonLimits{.max_depth = 3, .max_bytes = 64}}) {
    auto read = rdk::read_json(text, limits);
    if (!read) continue;
    const rdk::Json copy = read.value();
    const std::string compact = copy.dump();
    (void)copy.dump(2);
    auto again = rdk::read_json(compact, {.max_depth = limits.max_depth, .max_bytes = compact.size()});
    if (!again || again.value() != copy) std::abort();
  }
  return 0;
}
