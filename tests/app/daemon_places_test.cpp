#include "app/daemon_places.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/daemon_token_file.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

TEST(DaemonPlaces, ReadTheSystemWideThenThePerUserTokenFile) {
  test::TempHome home;
  const std::vector<daemon::TokenFile> files = daemon_places().token_files;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, system_daemon_token_file());
  EXPECT_TRUE(files[0].root_daemon) << "a root-installed daemon reads the system-wide file";
  EXPECT_EQ(files[1].path, home.path() / ".roamdesk/v2/api-token");
  EXPECT_FALSE(files[1].root_daemon);
}

TEST(DaemonPlaces, PutAUsableOverrideFirstAndKeepDuplicates) {
  const struct {
    std::optional<std::string> value;
    std::vector<uint16_t> ports;
  } cases[] = {{std::nullopt, {19527, 19627}},
               {" +20000 ", {20000, 19527, 19627}},
               {" 19527 ", {19527, 19527, 19627}},
               {"-5", {19527, 19627}}};
  for (const auto& c : cases) {
    test::ScopedEnv port("RDK_DAEMON_PORT", c.value);
    EXPECT_EQ(daemon_places().ports, c.ports) << c.value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace rdk
