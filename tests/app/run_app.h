// Runs the built program as a child with a private home, no display and no
// session bus, and the extra environment a test gives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_home.h"

namespace rdk::test {

inline ProcessExit run_app(const std::vector<std::string>& args, const std::filesystem::path& home,
                           const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env{"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                               "XDG_STATE_HOME=" + (home / "state").string(),
                               "XDG_CONFIG_HOME=" + (home / "config").string()};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  auto exit = run_process({ROAMDESK_BIN, args, env, std::chrono::seconds(60)});
  if (!exit) throw std::runtime_error(exit.error());
  return exit.value();
}

}  // namespace rdk::test
