// Shared by the manager tests: executable fixture files, and a temporary resource
// directory whose shipped runtime is a chosen Node.js (Node.js 22 from
// tools/manager by default), so no test depends on the machine's own Node.js.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_home.h"

namespace rdk::test {

inline std::filesystem::path node22() { return RDK_TEST_NODE22; }

inline void write_executable(const std::filesystem::path& path, const std::string& text) {
  write_file(path, text);
  ::chmod(path.c_str(), 0755);
}

class ResourceDir {
 public:
  explicit ResourceDir(const std::filesystem::path& node = node22())
      : dir_(make_temp_dir("rdk-resources-")), env_("ROAMDESK_RESOURCE_DIR", dir_.string()) {
    std::filesystem::create_directories(runtime().parent_path());
    std::filesystem::create_symlink(node, runtime());
  }
  ~ResourceDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path runtime() const { return dir_ / "runtime" / "bin" / "node"; }
  void install_script(const std::string& javascript) const {
    write_file(dir_ / "desktop" / "app-tools" / "roamdesk-ui-manager.js", javascript);
  }

 private:
  std::filesystem::path dir_;
  ScopedEnv env_;
};

}  // namespace rdk::test
