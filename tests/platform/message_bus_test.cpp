// A session without a message bus: both ways of reaching it say so, and neither
// launches a private bus (GLib's last resort) that nothing else would be on.
#include "platform/linux/linux_message_bus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/temp_home.h"

namespace rdk {
namespace {

TEST(MessageBus, SessionWithoutABusHasNoConnection) {
  const std::filesystem::path runtime = test::make_temp_dir("rdk-runtime-");
  const test::ScopedEnv no_address{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  const test::ScopedEnv no_socket{"XDG_RUNTIME_DIR", runtime.string()};

  const auto waited = bus_connection(G_BUS_TYPE_SESSION);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error(), "the session has no message bus");

  std::optional<std::string> reached;
  reach_bus(G_BUS_TYPE_SESSION, nullptr, [&](Result<g_ptr<GDBusConnection>> bus) {
    reached = bus ? "a connection" : bus.error();
  });
  while (!reached) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(*reached, "the session has no message bus");
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace rdk
