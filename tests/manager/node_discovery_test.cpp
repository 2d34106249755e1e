#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "manager/node_discovery.h"
#include "manager_test_support.h"

namespace rdk::manager {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_executable;

// Fake Node.js executables: shell scripts that note their own path in a log when
// run, then print a version text and exit with a chosen status.
class FakeNodes : public testing::Test {
 protected:
  ~FakeNodes() override { fs::remove_all(dir_); }

  fs::path node(const std::string& where, const std::string& prints, int status = 0) {
    fs::path path = dir_ / where / "node";
    write_executable(path, "#!/bin/sh\necho \"$0\" >> '" + log_.string() + "'\nprintf '%s' '" + prints +
                               "'\nexit " + std::to_string(status) + "\n");
    return path;
  }
  std::string queried() const { return read_file(log_); }
  std::string queried(std::initializer_list<fs::path> nodes) const {
    std::string lines;
    for (const fs::path& n : nodes) lines += n.string() + "\n";
    return lines;
  }

  fs::path dir_ = test::make_temp_dir("rdk-nodes-");
  fs::path log_ = dir_ / "queried.log";
  NodeVersions::Clock::time_point now_{};
  NodeVersions versions_{[this] { return now_; }};
};

TEST_F(FakeNodes, ShippedRuntimeWinsWithoutBeingAsked) {
  NodePlaces places;
  places.resource_dir = dir_ / "resources";
  const fs::path shipped = node("resources/runtime/bin", "18.0.0");
  places.roamdesk_node = node("env", "22.1.0").string();
  EXPECT_EQ(find_node(places, versions_).value(), shipped);
  EXPECT_EQ(queried(), "");
}

TEST_F(FakeNodes, CandidatesFollowTheSearchOrderOnceEach) {
  const fs::path env = node("env", "1");
  const fs::path on_path = node("a", "1");
  const fs::path usr_local = node("usr-local", "1");
  const fs::path homebrew_link = dir_ / "homebrew" / "node";
  fs::create_directories(homebrew_link.parent_path());
  fs::create_symlink(node("real", "1"), homebrew_link);
  const fs::path nvm = node("nvm", "1");
  NodePlaces places;
  places.roamdesk_node = env.string();
  // "a" again through a doubled slash, a folder without node, then the folder
  // that the fixed list names again later.
  places.search_path = (dir_ / "a").string() + ":" + dir_.string() + "//env:" + (dir_ / "none").string() + ":" +
                       (dir_ / "usr-local").string();
  places.fixed = {homebrew_link, dir_ / "missing" / "node", usr_local};
  places.nvm = {nvm, on_path};
  EXPECT_EQ(node_candidates(places), (std::vector<fs::path>{env, on_path, usr_local, homebrew_link, nvm}));
}

TEST_F(FakeNodes, RoamdeskNodeNamingNoFileIsIgnored) {
  const fs::path on_path = node("a", "22.0.0");
  for (const fs::path& value : {dir_ / "a", dir_ / "missing-node"}) {
    NodePlaces places;
    places.roamdesk_node = value.string();
    places.search_path = (dir_ / "a").string();
    EXPECT_EQ(node_candidates(places), std::vector<fs::path>{on_path}) << value;
  }
}

TEST_F(FakeNodes, FirstCandidateOfVersion22OrNewerIsTakenAndLaterOnesAreNotRun) {
  const fs::path failing = node("failing", "22.0.0", 1);
  const fs::path old = node("old", "20.11.1");
  const fs::path good = node("good", "22.3.0");
  const fs::path newer = node("newer", "23.0.0");
  NodePlaces places;
  places.fixed = {failing, old, good, newer};
  EXPECT_EQ(find_node(places, versions_).value(), good);
  EXPECT_EQ(queried(), queried({failing, old, good}));
}

TEST_F(FakeNodes, VersionsAreAskedOnceUntilTheFileChanges) {
  const fs::path old = node("a", "20.0.0");
  const fs::path fallback = node("b", "22.0.0");
  NodePlaces places;
  places.fixed = {old, fallback};
  EXPECT_EQ(find_node(places, versions_).value(), fallback);
  EXPECT_EQ(find_node(places, versions_).value(), fallback);
  EXPECT_EQ(queried(), queried({old, fallback}));

  // Another version put in place, as an installer does: written beside it, then renamed over it.
  const fs::path upgrade = node("a-new", "22.1.0");
  fs::rename(upgrade, old);
  EXPECT_EQ(find_node(places, versions_).value(), old);
  // Rewritten in place with a longer text.
  test::write_executable(old, "#!/bin/sh\necho \"$0\" >> '" + log_.string() + "'\nprintf 18.0.0\n# older again\n");
  EXPECT_EQ(find_node(places, versions_).value(), fallback);
  EXPECT_EQ(queried(), queried({old, fallback, old, old}));
}

// A failed query (a deadline missed under load) is not an answer; a version
// manager's shim stays the same file while the version behind it changes.
TEST_F(FakeNodes, OnlyAnswersAreRememberedAndForTenMinutes) {
  const fs::path failing = node("failing", "22.0.0", 1);
  const fs::path chosen_version = dir_ / "shim-version";
  test::write_file(chosen_version, "22.1.0");
  const fs::path shim = dir_ / "shim" / "node";
  write_executable(shim, "#!/bin/sh\necho \"$0\" >> '" + log_.string() + "'\ncat '" + chosen_version.string() + "'\n");
  const fs::path fallback = node("fallback", "22.0.0");
  NodePlaces places;
  places.fixed = {failing, shim, fallback};
  EXPECT_EQ(find_node(places, versions_).value(), shim);
  EXPECT_EQ(find_node(places, versions_).value(), shim);
  EXPECT_EQ(queried(), queried({failing, shim, failing}));

  test::write_file(chosen_version, "20.0.0");
  now_ += kNodeVersionMaxAge - 1s;
  EXPECT_EQ(find_node(places, versions_).value(), shim);
  now_ += 1s;
  EXPECT_EQ(find_node(places, versions_).value(), fallback);
  EXPECT_EQ(queried(), queried({failing, shim, failing, failing, failing, shim, fallback}));
}

TEST_F(FakeNodes, FailureTextsNameWhatToInstall) {
  const std::string site = std::string("（") + build::kNodeDownloadUrl + "）";
  EXPECT_EQ(find_node(NodePlaces{}, versions_).error(), "找不到 Node.js：需要安装 Node.js ≥ 22" + site);

  const fs::path old = node("old", "20.11.1");
  NodePlaces only_old;
  only_old.search_path = (dir_ / "old").string();
  only_old.fixed = {old};
  EXPECT_EQ(find_node(only_old, versions_).error(), "Node.js 版本不符合要求（" + old.string() + "：v20）：需要安装 Node.js ≥ 22" + site);

  const fs::path failing = node("failing", "22.0.0", 1);
  NodePlaces failing_first;
  failing_first.fixed = {failing, old};
  EXPECT_EQ(find_node(failing_first, versions_).error(),
            "Node.js 版本不符合要求（" + failing.string() + "：无法执行）：需要安装 Node.js ≥ 22" + site);
  // The texts use the answers already given: each candidate was asked once.
  EXPECT_EQ(queried(), queried({old, failing}));
}

TEST_F(FakeNodes, FindNodeReadsTheEnvironment) {
  test::TempHome home;
  test::ScopedEnv resources("ROAMDESK_RESOURCE_DIR", (dir_ / "no-runtime").string());
  const fs::path chosen = node("env", "22.0.0");
  test::ScopedEnv roamdesk_node("ROAMDESK_NODE", chosen.string());
  EXPECT_EQ(find_node(node_places(platform()), versions_).value(), chosen);
}

struct MajorCase {
  const char* name;
  const char* prints;
  int status;
  std::optional<uint64_t> major;
};

class NodeMajor : public FakeNodes, public testing::WithParamInterface<MajorCase> {};

TEST_P(NodeMajor, ReadsTheMajorVersion) {
  EXPECT_EQ(node_major(node("n", GetParam().prints, GetParam().status)), GetParam().major);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NodeMajor,
    testing::Values(MajorCase{"Release", "22.11.0\n", 0, 22}, MajorCase{"Padded", "  23 \n", 0, 23},
                    MajorCase{"PlusSign", "+22.0.1", 0, 22},
                    MajorCase{"Largest", "18446744073709551615", 0, std::numeric_limits<uint64_t>::max()},
                    MajorCase{"TooLarge", "18446744073709551616.1", 0, std::nullopt},
                    MajorCase{"LeadingV", "v22.1.0", 0, std::nullopt}, MajorCase{"Empty", "", 0, std::nullopt},
                    MajorCase{"LoneSign", "+.1", 0, std::nullopt}, MajorCase{"Negative", "-1.0", 0, std::nullopt},
                    MajorCase{"Trailing", "22abc.1", 0, std::nullopt},
                    MajorCase{"FailedRun", "22.0.0", 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeNodes, NodeMajorOfAProgramThatCannotStartIsNothing) {
  EXPECT_EQ(node_major(dir_ / "missing"), std::nullopt);
}

TEST_F(FakeNodes, NvmVersionsAreSortedNumericallyNewestFirst) {
  const fs::path versions = dir_ / ".nvm" / "versions" / "node";
  auto installed = [&](const std::string& name) { return node(".nvm/versions/node/" + name + "/bin", "1"); };
  const fs::path v18 = installed("v18.19.0");
  const fs::path v22_11 = installed("v22.11.0");
  const fs::path v22_2 = installed("v22.2.0");
  const fs::path v22_3 = installed("v22.3.0.1");  // pieces after the third do not count
  installed("system");
  installed("v22.3.0-rc.1");
  installed("v22");
  fs::create_directories(versions / "v24.0.0");  // no bin/node
  EXPECT_EQ(nvm_nodes(dir_), (std::vector<fs::path>{v22_11, v22_3, v22_2, v18}));
  EXPECT_EQ(nvm_nodes(dir_ / "elsewhere"), std::vector<fs::path>{});
}

}  // namespace
}  // namespace rdk::manager
