// Runs the built program as a child with a private home, no display and no
// session bus, and the extra environment a test gives (which replaces the
// defaults it names).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_home.h"

namespace rdk::test {

inline ProcessExit run_program(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& home, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env{"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                               "XDG_STATE_HOME=" + (home / "state").string(),
                               "XDG_CONFIG_HOME=" + (home / "config").string()};
  for (const std::string& entry : extra_env) {
    const size_t equals = entry.find('=');
    env = environment_with(std::move(env), entry.substr(0, equals), entry.substr(equals + 1));
  }
  auto exit = run_process({program, args, env, std::chrono::seconds(60)});
  if (!exit) throw std::runtime_error(exit.error());
  return exit.value();
}

inline ProcessExit run_app(const std::vector<std::string>& args, const std::filesystem::path& home,
                           const std::vector<std::string>& extra_env = {}) {
  return run_program(ROAMDESK_BIN, args, home, extra_env);
}

// The same as the user `uid` (the tests run as root and play two users).
inline ProcessExit run_app_as(uid_t uid, const std::vector<std::string>& args, const std::filesystem::path& home,
                              const std::vector<std::string>& extra_env = {}) {
  const std::string id = std::to_string(uid);
  std::vector<std::string> launch{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", ROAMDESK_BIN};
  launch.insert(launch.end(), args.begin(), args.end());
  return run_program("setpriv", launch, home, extra_env);
}

}  // namespace rdk::test
