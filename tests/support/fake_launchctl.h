// A fake "launchctl" first on PATH for one test: it appends its arguments to a
// log and exits 3, so a caller that ignores its failure is seen to.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_home.h"

namespace rdk::test {

class FakeLaunchctl {
 public:
  explicit FakeLaunchctl(const std::filesystem::path& dir)
      : log_(dir / "launchctl.log"), path_("PATH", (dir / "bin").string() + ":" + std::getenv("PATH")) {
    const std::filesystem::path program = dir / "bin" / "launchctl";
    write_file(program, "#!/bin/sh\necho \"$@\" >> \"" + log_.string() + "\"\nexit 3\n");
    chmod(program.c_str(), 0755);
  }

  // Every call so far, one line each.
  std::string calls() const { return std::filesystem::exists(log_) ? read_file(log_) : ""; }

 private:
  std::filesystem::path log_;
  ScopedEnv path_;
};

}  // namespace rdk::test
