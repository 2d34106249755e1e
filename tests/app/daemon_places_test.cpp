#include "app/daemon_places.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/daemon_token_file.h"
#include "support/temp_home.h"

namespace rdk {
namespace {

TEST(DaemonPlaces, ReadTheSystemWideThenThePerUserTokenFile) {
  test::TempHome home;
  EXPECT_EQ(daemon_places().token_files,
            (std::vector<std::filesystem::path>{system_daemon_token_file(), home.path() / ".roamdesk/v2/api-token"}));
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
