// A finished manager run: stdout and stderr as the child left them, judged as
// the runner judges them, then sent on to the page.
#include <cstdint>
#include <string_view>

#include "manager/manager_runner.h"
#include "shell/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  rdk::ProcessExit exit;
  if (data[0] % 4 == 3) exit.signal = 9;
  else exit.code = data[0] % 4;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // stderr is the text after the first NUL, when there is one.
  const size_t split = rest.find('\0');
  exit.out = std::string(rest.substr(0, split));
  if (split != std::string_view::npos) exit.err = std::string(rest.substr(split + 1));
  (void)rdk::bridge_reply_text(rdk::manager::judge_run(exit));
  return 0;
}
