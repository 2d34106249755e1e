// config.json holding anything: reads give an object of the five switches, and a
// write always leaves a file whose "appSettings" holds what was written.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings.h"
#include "settings/settings_commands.h"

namespace {

std::filesystem::path home;

void remove_home() {
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace

// Each write syncs the file: a home in memory keeps the runs quick.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "rdk-fuzz-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  home = pattern;
  std::atexit(remove_home);
  setenv("HOME", pattern.c_str(), 1);
  std::filesystem::create_directories(rdk::user_config_path().parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(rdk::user_config_path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const rdk::Json settings = rdk::app_settings();
  if (settings.size() != 5) std::abort();
  const bool value = size % 2;
  if (!rdk::write_app_setting("autoOpenConsole", value)) std::abort();
  if (rdk::app_setting_bool("autoOpenConsole") != value) std::abort();
  return 0;
}
