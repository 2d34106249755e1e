#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/workbench_facts.h"
#include "support/loopback_listener.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

void write_config(const test::TempHome& home, uint16_t port) {
  test::write_file(home.path() / ".roamdesk" / "v2" / "config.json", R"({"ui": {"port": )" + std::to_string(port) + "}}");
}

// The facts follow the listener on the port that config.json names, and the file itself.
TEST(WorkbenchFacts, SeeTheListenerComeAndGoAndTheConfigChange) {
  test::TempHome home;
  auto listener = std::make_unique<test::LoopbackListener>();
  const uint16_t port = listener->port();
  write_config(home, port);
  const auto listening = workbench_facts();
  ASSERT_TRUE(listening && listening->config);
  ASSERT_EQ(listening->listeners.size(), 1u);
  EXPECT_EQ(listening->listeners[0].owner, ::getuid());
  EXPECT_EQ(workbench_facts(), listening);

  listener.reset();
  const auto closed = workbench_facts();
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->listeners.empty());
  test::LoopbackListener again(port);
  const auto reopened = workbench_facts();
  ASSERT_TRUE(reopened);
  ASSERT_EQ(reopened->listeners.size(), 1u);
  EXPECT_NE(reopened->listeners, listening->listeners) << "another socket";

  write_config(home, test::closed_port());
  const auto moved = workbench_facts();
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->config, reopened->config);
  EXPECT_TRUE(moved->listeners.empty());
}

}  // namespace
}  // namespace rdk
