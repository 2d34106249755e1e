// Peak memory of reading one outside reply in the shapes that cost most per byte:
// a text of the largest admitted size (4 MiB) without the reader's value budget
// and with it, and the largest text of that shape that the budget admits. Each
// reading runs in a child of its own, whose resident-memory high-water mark is
// reset before the reading. Prints figures; not a test.
//   json_reply_bench
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/json_reader.h"

namespace {

// "VmRSS" or "VmHWM" of this process, in bytes.
size_t memory_figure(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

const rdk::JsonLimits kLimits;

// `item` (one value) repeated as an array's elements up to the byte limit or
// `items` elements.
std::string filled_array(const std::string& item, size_t items) {
  std::string text = "[";
  for (size_t i = 0; i < items && text.size() + item.size() + 2 <= kLimits.max_bytes; ++i) {
    text += (i ? "," : "") + item;
  }
  return text + "]";
}

// An object whose members (short distinct keys) hold `value` (one value), up to
// the byte limit or `members` members.
std::string filled_object(const std::string& value, size_t members) {
  std::string text = "{";
  for (size_t i = 0; i < members; ++i) {
    const std::string member = (i ? ",\"" : "\"") + std::to_string(i) + "\":" + value;
    if (text.size() + member.size() + 1 > kLimits.max_bytes) break;
    text += member;
  }
  return text + "}";
}

// The peak above the text itself while `text` is read, measured in a child.
double peak_mib(const std::string& text, const rdk::JsonLimits& limits, bool& was_read) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    malloc_trim(0);  // the reading must not find pages freed before it still resident
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    const size_t before = memory_figure("VmRSS");
    const bool ok = static_cast<bool>(rdk::read_json(text, limits));
    const double figures[2] = {static_cast<double>(memory_figure("VmHWM") - before) / (1 << 20), ok ? 1.0 : 0.0};
    ssize_t written = write(report[1], figures, sizeof figures);
    _exit(written == sizeof figures ? 0 : 1);
  }
  close(report[1]);
  double figures[2] = {-1, 0};
  if (read(report[0], figures, sizeof figures) != sizeof figures) figures[0] = -1;
  close(report[0]);
  waitpid(child, nullptr, 0);
  was_read = figures[1] != 0;
  return figures[0];
}

// One row: the shape at the byte limit without and with the budget, then the
// largest text of the shape within the budget.
void print_row(const char* name, std::string (*fill)(const std::string&, size_t), const std::string& item) {
  rdk::JsonLimits unbounded;
  unbounded.max_values = SIZE_MAX;
  const std::string full = fill(item, SIZE_MAX);
  const std::string admitted = fill(item, kLimits.max_values - 1);
  bool read_unbounded = false, read_full = false, read_admitted = false;
  const double before = peak_mib(full, unbounded, read_unbounded);
  const double refused = peak_mib(full, kLimits, read_full);
  const double largest = peak_mib(admitted, kLimits, read_admitted);
  std::printf("%-20s %12.1f%-2s %12.1f%-2s %12.1f%-2s %10.2f\n", name, before, read_unbounded ? "" : " !", refused,
              read_full ? " !" : "", largest, read_admitted ? "" : " !", admitted.size() / double(1 << 20));
}

}  // namespace

int main() {
  std::printf("peak memory while one reply is read, MiB above the text (! = unexpected outcome)\n");
  std::printf("%-20s %14s %14s %14s %10s\n", "shape", "4 MiB, no cap", "4 MiB, cap", "largest in cap",
              "its MiB");
  print_row("[{},{},…]", filled_array, "{}");
  print_row("[[],[],…]", filled_array, "[]");
  print_row("[0,0,…]", filled_array, "0");
  print_row("[\"\",\"\",…]", filled_array, "\"\"");
  print_row("{\"0\":{},\"1\":{},…}", filled_object, "{}");
  print_row("{\"0\":0,\"1\":0,…}", filled_object, "0");
  std::printf("value cap: %zu\n", kLimits.max_values);
  return 0;
}
