#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/workbench_address.h"
#include "support/loopback_listener.h"

namespace rdk {
namespace {

struct Listener {
  const char* address;
  bool another_user;
};

struct AddressCase {
  const char* name;
  std::vector<Listener> listeners;
  const char* host;           // of the URL given
  const char* loaded_host;    // of the URL loaded, or nothing when refused
};

// The workbench's listeners on one port: this process's own and, through a
// child that dropped to another user, someone else's.
class WorkbenchPort {
 public:
  explicit WorkbenchPort(const std::vector<Listener>& listeners) : port_(test::closed_port()) {
    for (const Listener& l : listeners) {
      if (l.another_user) {
        others_.push_back(std::make_unique<test::OtherUsersListener>(test::kNobody, l.address, port_));
        all_listening_ = all_listening_ && others_.back()->listening();
      } else {
        own_.push_back(std::make_unique<test::Listening>(l.address, port_, true));
        all_listening_ = all_listening_ && own_.back()->port == port_;
      }
    }
  }
  uint16_t port() const { return port_; }
  bool all_listening() const { return all_listening_; }

 private:
  uint16_t port_;
  bool all_listening_ = true;
  std::vector<std::unique_ptr<test::Listening>> own_;
  std::vector<std::unique_ptr<test::OtherUsersListener>> others_;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class PinnedConsoleUrl : public testing::TestWithParam<AddressCase> {};

// "localhost" resolves to ::1 first, then 127.0.0.1: the page goes to the first
// of them where this user's workbench listens, and to no address another user
// listens on.
TEST_P(PinnedConsoleUrl, LoadsOnlyWhereThisUsersWorkbenchListens) {
  const AddressCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  WorkbenchPort workbench(c.listeners);
  if (!workbench.all_listening()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  const std::string port = std::to_string(workbench.port());
  const std::string path = "/api/auth/auto?ticket=a%2Bb%2F100%";
  const auto pinned = pinned_console_url("http://" + std::string(c.host) + ":" + port + path);
  if (c.listeners.empty()) {  // nobody listens yet: nothing to load, nothing refused
    ASSERT_TRUE(pinned) << pinned.error();
    EXPECT_EQ(pinned.value(), std::nullopt);
    return;
  }
  if (!c.loaded_host) {
    ASSERT_FALSE(pinned);
    EXPECT_EQ(pinned.error(), "监听工作台端口 " + port + " 的程序不属于当前用户，未打开工作台");
    return;
  }
  ASSERT_TRUE(pinned) << pinned.error();
  EXPECT_EQ(pinned.value(), "http://" + std::string(c.loaded_host) + ":" + port + path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PinnedConsoleUrl,
    testing::Values(
        AddressCase{"OwnOnIpv4", {{"127.0.0.1", false}}, "localhost", "127.0.0.1"},
        AddressCase{"OwnOnIpv6", {{"::1", false}}, "localhost", "[::1]"},
        AddressCase{"OwnOnBoth", {{"::1", false}, {"127.0.0.1", false}}, "localhost", "[::1]"},
        AddressCase{"AnotherUserOnIpv6BesideOwnOnIpv4", {{"::1", true}, {"127.0.0.1", false}}, "localhost", "127.0.0.1"},
        AddressCase{"AnotherUserOnIpv4BesideOwnOnIpv6", {{"127.0.0.1", true}, {"::1", false}}, "localhost", "[::1]"},
        AddressCase{"AnotherUserOnly", {{"::1", true}}, "localhost", nullptr},
        AddressCase{"AnotherUserAtTheAddressGiven", {{"127.0.0.1", true}, {"::1", false}}, "127.0.0.1", nullptr},
        AddressCase{"OwnAtTheAddressGiven", {{"127.0.0.1", false}}, "127.0.0.1", "127.0.0.1"},
        AddressCase{"Nobody", {}, "localhost", nullptr}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(PinnedConsoleUrlText, KeepsAnAddressUrlExactlyAsGiven) {
  test::LoopbackListener workbench;
  const std::string url = "http://127.0.0.1:" + std::to_string(workbench.port()) + "/percent?q=100%&t=a b";
  const auto pinned = pinned_console_url(url);
  ASSERT_TRUE(pinned) << pinned.error();
  EXPECT_EQ(pinned.value(), url);
}

}  // namespace
}  // namespace rdk
