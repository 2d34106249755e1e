// A message from the page: read as the bridge reads it, and answered.
#include <cstdint>
#include <string_view>

#include "shell/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto message = rdk::read_bridge_message(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)rdk::bridge_reply_text(message);
  return 0;
}
