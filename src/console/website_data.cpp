#include "console/website_data.h"

#include <vector>

#include "core/log.h"
#include "platform/system_facts.h"

namespace rdk {

namespace fs = std::filesystem;

fs::path website_data_dir() { return web_data_folder() / "WebsiteData"; }

fs::path website_data_store_dir() { return website_data_dir() / "Default"; }

fs::path local_storage_dir() { return website_data_store_dir() / "WebKit" / "LocalStorage"; }

fs::path service_workers_dir() { return website_data_store_dir() / "WebKit" / "ServiceWorkers"; }

namespace {

bool is_dir(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Subdirectories of `dir`; none when it cannot be listed.
std::vector<fs::path> subdirectories(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_dir(it->path())) found.push_back(it->path());
  }
  return found;
}

}  // namespace

void remove_store_directories(const fs::path& store, std::string_view name) {
  std::vector<fs::path> doomed;
  for (const fs::path& entry : subdirectories(store)) {
    if (is_dir(entry / name)) doomed.push_back(entry / name);
    for (const fs::path& sub : subdirectories(entry)) {
      if (is_dir(sub / name)) doomed.push_back(sub / name);
    }
  }
  for (const fs::path& dir : doomed) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    log::info("console", "removed " + dir.string() + (ec ? " (failed: " + ec.message() + ")" : ""));
  }
}

void remove_console_service_workers() { remove_store_directories(website_data_store_dir(), "ServiceWorkers"); }

}  // namespace rdk
