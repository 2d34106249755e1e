// Limits the process's address space to what it uses now plus `room`, so that
// thread stacks beyond that room cannot be mapped: the system refuses new
// threads as it would under exhaustion. For death-test children only.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace rdk::test {

inline size_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) * 1024;
  }
  return 0;
}

inline void limit_address_space(size_t room) {
  const rlim_t limit = address_space_in_use() + room;
  const rlimit lowered{limit, limit};
  setrlimit(RLIMIT_AS, &lowered);
}

}  // namespace rdk::test
