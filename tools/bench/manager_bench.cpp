// Cost of one workbench manager run, split into Node.js discovery and the script
// itself (the stand-in's "status"), for three ways of finding Node.js. Prints
// figures; not a test.
//   manager_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "manager/manager_runner.h"
#include "manager/node_discovery.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  std::vector<double> discovery, script;
};

void print(const char* scenario, Figures f) {
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  std::printf("%-34s discovery median %7.1f ms (max %7.1f)   script median %7.1f ms (max %7.1f)\n", scenario,
              median(f.discovery), worst(f.discovery), median(f.script), worst(f.script));
}

// One manager run timed as find_node, then the whole run minus that search.
Figures measure(int runs) {
  Figures f;
  rdk::manager::WorkbenchManager manager{rdk::platform()};
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    auto node = rdk::manager::find_node(manager.node_places(), manager.node_versions());
    const double discovery = ms_since(start);
    start = Clock::now();
    auto reply = manager.run({"status"});
    const double whole = ms_since(start);
    if (!node || !reply) {
      std::fprintf(stderr, "manager run failed: %s\n", node ? reply.error().c_str() : node.error().c_str());
      std::exit(1);
    }
    f.discovery.push_back(discovery);
    f.script.push_back(std::max(0.0, whole - discovery));
  }
  return f;
}

fs::path link_node(const fs::path& dir, const fs::path& target) {
  fs::create_directories(dir);
  fs::create_symlink(target, dir / "node");
  return dir / "node";
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path node22 = RDK_BENCH_NODE22;
  if (!fs::exists(node22)) {
    std::fprintf(stderr, "Node.js 22 missing at %s: run scripts/setup.sh\n", node22.c_str());
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "rdk-bench-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("ROAMDESK_RESOURCE_DIR", (root / "resources").c_str(), 1);
  unsetenv("ROAMDESK_NODE");
  const std::string search_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::printf("%d runs each; Node.js %s; manager stand-in \"status\"\n", runs, node22.c_str());

  link_node(root / "resources" / "runtime" / "bin", node22);
  print("shipped runtime (no version query)", measure(runs));
  fs::remove_all(root / "resources");

  setenv("ROAMDESK_NODE", node22.c_str(), 1);
  print("ROAMDESK_NODE (one query)", measure(runs));
  unsetenv("ROAMDESK_NODE");

  // An older Node.js first on PATH: two queries before the right one is found.
  if (fs::exists("/usr/bin/node")) {
    link_node(root / "old", "/usr/bin/node");
    link_node(root / "new", node22);
    setenv("PATH", ((root / "old").string() + ":" + (root / "new").string() + ":" + search_path).c_str(), 1);
    print("PATH, system Node.js first (two)", measure(runs));
  }

  fs::remove_all(root);
  return 0;
}
