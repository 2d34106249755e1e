#include "daemon/daemon_commands.h"

#include <gtest/gtest.h>

#include <future>

#include "daemon_test_env.h"
#include "fake_daemon.h"
#include "support/thread_ui_executor.h"

namespace rdk::test {
namespace {

// The commands on a real command surface, against a daemon that echoes what it got.
class DaemonCommands : public DaemonTest {
 protected:
  void SetUp() override {
    DaemonTest::SetUp();
    write_user_token("t");
    probe_first({daemon_.port()});
    plug_daemon_commands(surface_, client(), [] {}, platform());
    daemon_.answer([](const httplib::Request& req, httplib::Response& res) {
      Json echo = {{"method", req.method}, {"path", req.path}};
      if (!req.body.empty()) echo["body"] = Json::parse(req.body);
      res.set_content(echo.dump(), "application/json");
    });
  }

  Result<Json> call(const std::string& name, const Json& args) {
    std::promise<Result<Json>> reply;
    ui_.post([&] { surface_.dispatch(name, args, [&](Result<Json> r) { reply.set_value(std::move(r)); }); });
    return reply.get_future().get();
  }

  FakeDaemon daemon_{"t"};
  ThreadUiExecutor ui_;
  CommandSurface surface_{ui_};
};

struct CommandCase {
  const char* command;
  const char* args;
  const char* reply;  // what the echoing daemon saw
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class EachCommand : public DaemonCommands, public testing::WithParamInterface<CommandCase> {};

TEST_P(EachCommand, SendsItsRequestAndHandsBackTheReply) {
  auto reply = call(GetParam().command, Json::parse(GetParam().args));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), Json::parse(GetParam().reply));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EachCommand,
    testing::Values(
        CommandCase{"daemon_status", "{}", R"({"method":"GET","path":"/status"})"},
        CommandCase{"daemon_connect", "{}", R"({"method":"POST","path":"/connect"})"},
        CommandCase{"daemon_disconnect", "{}", R"({"method":"POST","path":"/disconnect"})"},
        CommandCase{"daemon_tcc_warmup", "{}", R"({"method":"POST","path":"/tcc-warmup"})"},
        CommandCase{"daemon_bind_auth", R"({"accessToken":"a","refreshToken":"r"})",
                    R"({"method":"POST","path":"/bind-auth","body":{"accessToken":"a","refreshToken":"r"}})"},
        CommandCase{"daemon_bind_auth", R"({"accessToken":"a","refreshToken":null})",
                    R"({"method":"POST","path":"/bind-auth","body":{"accessToken":"a","refreshToken":null}})"},
        CommandCase{"daemon_bind_auth", R"({"accessToken":"a"})",
                    R"({"method":"POST","path":"/bind-auth","body":{"accessToken":"a","refreshToken":null}})"},
        CommandCase{"daemon_doctor", "{}", R"({"method":"GET","path":"/doctor"})"},
        CommandCase{"daemon_services", "{}", R"({"method":"GET","path":"/services"})"},
        CommandCase{"daemon_services_discover", "{}", R"({"method":"GET","path":"/services/discover"})"},
        CommandCase{
            "daemon_service_mount", R"({"name":"jupyter","localPort":8888})",
            R"({"method":"POST","path":"/services/mount","body":{"name":"jupyter","localPort":8888,"externalPort":null}})"},
        CommandCase{
            "daemon_service_mount", R"({"name":"web","localPort":3000,"externalPort":20001})",
            R"({"method":"POST","path":"/services/mount","body":{"name":"web","localPort":3000,"externalPort":20001}})"},
        CommandCase{"daemon_service_unmount", R"({"localPort":8888})",
                    R"({"method":"POST","path":"/services/unmount","body":{"localPort":8888}})"}));

TEST_F(DaemonCommands, BadArgumentsNeverReachTheDaemon) {
  EXPECT_EQ(call("daemon_service_mount", Json::parse(R"({"name":"a"})")).error(),
            "command daemon_service_mount missing required key localPort");
  EXPECT_TRUE(call("daemon_service_unmount", Json::parse(R"({"localPort":70000})"))
                  .error()
                  .starts_with("invalid args `localPort`"));
  EXPECT_TRUE(daemon_.seen().empty());
}

TEST_F(DaemonCommands, FailuresArriveAsTheClientText) {
  daemon_.answer([](const httplib::Request& req, httplib::Response& res) {
    res.status = req.path == "/status" ? 200 : 500;
    res.set_content(req.path == "/status" ? "{}" : R"({"message":"数据面启动失败"})", "application/json");
  });
  EXPECT_EQ(call("daemon_connect", Json::object()).error(), "daemon HTTP 500：数据面启动失败");
}

}  // namespace
}  // namespace rdk::test
