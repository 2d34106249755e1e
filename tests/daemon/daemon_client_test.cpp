#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <condition_variable>
#include <functional>
#include <future>

#include "daemon/http_exchange.h"
#include "daemon_test_env.h"
#include "fake_daemon.h"
#include "platform/loopback_listener.h"
#include "stand_in_process.h"
#include "support/loopback_listener.h"
#include "texts.h"

namespace rdk::test {
namespace {

using namespace std::chrono_literals;
using daemon::AttemptError;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

const std::string kTokenMissing =
    "读不到 daemon API token（/var/lib/roamdesk/v2 与 ~/.roamdesk/v2 均无）："
    "请先安装并启动 roamdesk-daemon（App 内「安装后台服务」或 roamdesk up）";
const std::string kProbesFailedHead = "无法连接 roamdesk-daemon（已探测 19527/19627）：";
const std::string kProbesFailedTail = "。请先启动 daemon（App 内「安装后台服务」或命令行 roamdesk up）";

std::string probes_failed(const std::string& last) { return kProbesFailedHead + last + kProbesFailedTail; }

void reply_with(httplib::Response& res, int status, const std::string& body, const char* type = "application/json") {
  res.status = status;
  res.set_content(body, type);
}

// A reply that holds its request until the test lets go. Stop the daemon before
// the gate goes out of scope: a released handler still touches it on its way out.
class Gate {
 public:
  void hold() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, 10s, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  ~Gate() { open(); }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class Discovery : public DaemonTest {};

TEST_F(Discovery, WithoutTokenFailsBeforeAnyTraffic) {
  FakeDaemon daemon("t");
  probe_first({daemon.port()});
  for (const char* file : {"", " \n\t\u3000 "}) {
    if (*file) write_user_token(file);
    auto found = client().discover();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), kTokenMissing);
    auto requested = client().request("GET", "/status", std::nullopt, 15s);
    EXPECT_EQ(requested.error(), kTokenMissing);
  }
  EXPECT_TRUE(daemon.seen().empty());
}

TEST_F(Discovery, ProbesTheFirstPortFirstWithTheTrimmedToken) {
  write_user_token("  secret-token \n");
  FakeDaemon daemon("secret-token");
  probe_first({daemon.port()});
  auto found = client().discover();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found.value().base_url, daemon.base_url());
  EXPECT_EQ(found.value().token, "secret-token");
  ASSERT_EQ(daemon.seen().size(), 1u);
  EXPECT_EQ(daemon.seen()[0].method, "GET");
  EXPECT_EQ(daemon.seen()[0].path, "/status");
  EXPECT_EQ(daemon.seen()[0].authorization, "Bearer secret-token");
}

TEST_F(Discovery, FindsADaemonOnlyOnTheFallbackPort) {
  SKIP_UNLESS_CONTRACT_PORTS_FREE();
  write_user_token("t");
  FakeDaemon fallback("t", daemon::kFallbackPort);
  auto found = client().discover();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found.value().base_url, "http://127.0.0.1:19627");
}

// Every port refuses the token: one probe each, in port order, and the text
// names the last one.
TEST_F(Discovery, ProbesPortMajorAndReportsTheLastProbe) {
  SKIP_UNLESS_CONTRACT_PORTS_FREE();
  write_user_token("old");
  FakeDaemon override_port("new"), contract("new", daemon::kContractPort), fallback("new", daemon::kFallbackPort);
  probe_first({override_port.port()});
  auto found = client().discover();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), probes_failed("http://127.0.0.1:19627：token 不匹配（可能是老版本 daemon）"));
  ASSERT_EQ(override_port.seen().size(), 1u);
  ASSERT_EQ(contract.seen().size(), 1u);
  ASSERT_EQ(fallback.seen().size(), 1u);
  EXPECT_LT(override_port.seen()[0].order, contract.seen()[0].order);
  EXPECT_LT(contract.seen()[0].order, fallback.seen()[0].order);
}

TEST_F(Discovery, NamesTheLastFailureOfEachKind) {
  SKIP_UNLESS_CONTRACT_PORTS_FREE();
  write_user_token("t");
  auto nothing_listens = client().discover();
  ASSERT_FALSE(nothing_listens);
  EXPECT_THAT(nothing_listens.error(), StartsWith(kProbesFailedHead + "http://127.0.0.1:19627："));
  EXPECT_THAT(nothing_listens.error(), EndsWith(kProbesFailedTail));

  FakeDaemon fallback("t", daemon::kFallbackPort);
  fallback.answer([](const httplib::Request&, httplib::Response& res) { reply_with(res, 503, "busy", "text/plain"); });
  EXPECT_EQ(client().discover().error(), probes_failed("http://127.0.0.1:19627：HTTP 503"));
}

// Both token files hold the same token: every port is probed twice with it,
// all tokens on one port before the next port.
TEST_F(Discovery, TriesEveryTokenOnAPortBeforeTheNextPort) {
  SKIP_UNLESS_CONTRACT_PORTS_FREE();
  write_system_token("same\n");
  write_user_token("same");

  FakeDaemon override_port("other"), contract("other", daemon::kContractPort), fallback("other", daemon::kFallbackPort);
  probe_first({override_port.port()});
  EXPECT_FALSE(client().discover());
  for (FakeDaemon* d : {&override_port, &contract, &fallback}) {
    ASSERT_EQ(d->seen().size(), 2u);
    EXPECT_EQ(d->seen()[0].authorization, "Bearer same");
    EXPECT_EQ(d->seen()[1].authorization, "Bearer same");
  }
  EXPECT_LT(override_port.seen()[1].order, contract.seen()[0].order);
  EXPECT_LT(contract.seen()[1].order, fallback.seen()[0].order);
}

struct ErrorBodyCase {
  const char* name;
  int status;
  const char* body;
  const char* text;
};

void PrintTo(const ErrorBodyCase& c, std::ostream* os) { *os << c.name; }

class ErrorBodies : public DaemonTest, public testing::WithParamInterface<ErrorBodyCase> {};

// A failing status is answered at once, without a retry.
TEST_P(ErrorBodies, BecomeOneTextWithoutRetry) {
  const ErrorBodyCase& c = GetParam();
  write_user_token("t");
  FakeDaemon daemon("t");
  probe_first({daemon.port()});
  daemon.answer([&c](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/status") return reply_with(res, 200, "{}");
    reply_with(res, c.status, c.body, "text/html");
  });
  auto reply = client().request("POST", "/connect", std::nullopt, 15s);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), c.text);
  EXPECT_EQ(daemon.count("/connect"), 1u);
  EXPECT_EQ(daemon.count("/status"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBodies,
    testing::Values(
        ErrorBodyCase{"MessageFirst", 500, R"({"message":"boom","hint":"h","error":"e"})", "daemon HTTP 500：boom"},
        ErrorBodyCase{"HintBeforeError", 400, R"({"error":"e","hint":"h"})", "daemon HTTP 400：h"},
        ErrorBodyCase{"OnlyStringsCount", 409, R"({"message":5,"hint":null,"error":"e"})", "daemon HTTP 409：e"},
        ErrorBodyCase{"HtmlBody", 404, "<html>404 Not Found</html>", "daemon HTTP 404"},
        ErrorBodyCase{"NotAnObject", 422, R"(["message"])", "daemon HTTP 422"},
        ErrorBodyCase{"EmptyMessage", 403, R"({"message":""})", "daemon HTTP 403"}),
    [](const testing::TestParamInfo<ErrorBodyCase>& info) { return info.param.name; });

class Request : public DaemonTest {
 protected:
  void start_daemon(const std::string& token) {
    write_user_token(token);
    daemon_.emplace(token);
    probe_first({daemon_->port()});
  }
  FakeDaemon& daemon() { return *daemon_; }

  std::optional<FakeDaemon> daemon_;
};

TEST_F(Request, CachedEndpointCostsOneExchange) {
  start_daemon("t");
  daemon().answer([](const httplib::Request& req, httplib::Response& res) {
    reply_with(res, 200, req.path == "/services" ? R"([1,"two",{"three":3}])" : "42");
  });
  EXPECT_EQ(client().request("GET", "/status", std::nullopt, 15s).value(), Json(42));
  const size_t after_first = daemon().seen().size();
  EXPECT_EQ(after_first, 2u);  // the probe, then the exchange
  EXPECT_EQ(client().request("GET", "/services", std::nullopt, 10s).value(), Json::parse(R"([1,"two",{"three":3}])"));
  EXPECT_EQ(daemon().seen().size(), after_first + 1);
}

TEST_F(Request, SendsJsonBodiesAndBodilessPosts) {
  start_daemon("t");
  ASSERT_TRUE(client().request("POST", "/services/unmount", Json{{"localPort", 8080}}, 15s));
  ASSERT_TRUE(client().request("POST", "/disconnect", std::nullopt, 30s));
  auto seen = daemon().seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].content_type, "application/json");
  EXPECT_EQ(seen[1].body, R"({"localPort":8080})");
  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].body, "");
  EXPECT_EQ(seen[2].content_type, "");
  for (const auto& r : seen) EXPECT_EQ(r.authorization, "Bearer t");
}

TEST_F(Request, ProxySettingsNeverApply) {
  start_daemon("t");
  ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:9"), all_proxy("ALL_PROXY", "http://127.0.0.1:9");
  auto reply = client().request("GET", "/status", std::nullopt, 15s);
  EXPECT_TRUE(reply) << reply.error();
}

// The daemon restarted with a new token: 401, fresh discovery, one repeat. What
// that discovery found is not cached, so the next request discovers again.
TEST_F(Request, TokenRefusedThenRediscoveredAfterRestart) {
  start_daemon("first");
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  const int port = daemon().port();
  daemon_.reset();
  write_user_token("second");
  FakeDaemon restarted("second", port);
  ASSERT_TRUE(restarted.listening());

  auto reply = client().request("POST", "/connect", std::nullopt, 150s);
  ASSERT_TRUE(reply) << reply.error();
  auto seen = restarted.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].authorization, "Bearer first");  // refused
  EXPECT_EQ(seen[1].path, "/status");                // the probe
  EXPECT_EQ(seen[2].path, "/connect");
  EXPECT_EQ(seen[2].authorization, "Bearer second");

  ASSERT_TRUE(client().request("GET", "/doctor", std::nullopt, 45s));
  EXPECT_EQ(restarted.seen().size(), 5u);  // discovered again, then cached
  ASSERT_TRUE(client().request("GET", "/doctor", std::nullopt, 45s));
  EXPECT_EQ(restarted.seen().size(), 6u);
}

// The token is refused and no daemon accepts any token: the first error's text.
TEST_F(Request, TokenRefusedEverywhereGivesThe401Text) {
  SKIP_UNLESS_CONTRACT_PORTS_FREE();
  start_daemon("t");
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  daemon().accept_token("rotated");
  EXPECT_EQ(client().request("GET", "/status", std::nullopt, 15s).error(), "daemon HTTP 401：unauthorized");
}

TEST_F(Request, NonJsonSuccessIsRepeatedOnceAfterRediscovery) {
  start_daemon("t");
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  std::atomic<int> bad_replies_left = 1;
  daemon().answer([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/services" && bad_replies_left-- > 0) return reply_with(res, 200, "<html>", "text/html");
    reply_with(res, 200, R"({"services":[]})");
  });
  auto reply = client().request("GET", "/services", std::nullopt, 10s);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), Json::parse(R"({"services":[]})"));
  EXPECT_EQ(daemon().count("/services"), 2u);

  bad_replies_left = 2;
  auto twice_bad = client().request("GET", "/services", std::nullopt, 10s);
  ASSERT_FALSE(twice_bad);
  EXPECT_THAT(twice_bad.error(), StartsWith("无法连接 daemon：daemon 响应不是合法 JSON："));
  EXPECT_THAT(twice_bad.error(), EndsWith("。请确认 roamdesk-daemon 已启动"));
}

// A deadline that passes counts as a lost daemon: a GET goes out once more with
// a fresh deadline, then fails.
TEST_F(Request, DeadlinePassingIsATransportFailureRepeatedOnce) {
  start_daemon("t");
  Gate gate;
  daemon().answer([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/doctor") gate.hold();
    reply_with(res, 200, "{}");
  });
  const auto start = std::chrono::steady_clock::now();
  auto reply = client().request("GET", "/doctor", std::nullopt, 1s);
  const auto took = std::chrono::steady_clock::now() - start;
  gate.open();
  daemon().stop();  // the held handlers finish before the gate goes away
  ASSERT_FALSE(reply);
  EXPECT_THAT(reply.error(), StartsWith("无法连接 daemon："));
  EXPECT_THAT(reply.error(), HasSubstr("imed out"));
  EXPECT_EQ(daemon().count("/doctor"), 2u);
  EXPECT_GE(took, 2s);
}

struct LostReplyCase {
  const char* name;
  std::function<void(httplib::Response&, Gate&)> reply;
  const char* error_part;
};

void PrintTo(const LostReplyCase& c, std::ostream* os) { *os << c.name; }

class LostPostReplies : public Request, public testing::WithParamInterface<LostReplyCase> {};

// The daemon got the POST but its reply was lost or unreadable: it may have acted
// on it (mounted, connected), so the POST is not sent a second time.
TEST_P(LostPostReplies, AreNotSentTwice) {
  start_daemon("t");
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  Gate gate;
  daemon().answer([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path != "/services/mount") return reply_with(res, 200, "{}");
    GetParam().reply(res, gate);
  });
  auto reply = client().request("POST", "/services/mount", Json{{"name", "jupyter"}, {"localPort", 8888}}, 1s);
  gate.open();
  daemon().stop();  // the held handlers finish before the gate goes away
  ASSERT_FALSE(reply);
  EXPECT_THAT(reply.error(), StartsWith("无法连接 daemon："));
  EXPECT_THAT(reply.error(), HasSubstr(GetParam().error_part));
  EXPECT_EQ(daemon().count("/services/mount"), 1u);

  // The cache was emptied all the same: the next request discovers the daemon again.
  FakeDaemon again("t", daemon().port());
  ASSERT_TRUE(again.listening());
  ASSERT_TRUE(client().request("GET", "/services", std::nullopt, 10s));
  EXPECT_EQ(again.count("/status"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostPostReplies,
    testing::Values(
        LostReplyCase{"DeadlinePassed", [](httplib::Response& res, Gate& gate) { gate.hold(), reply_with(res, 200, "{}"); },
                      "imed out"},
        LostReplyCase{"CutOffMidway",
                      [](httplib::Response& res, Gate&) {
                        res.set_chunked_content_provider("application/json",
                                                         [](size_t, httplib::DataSink&) { return false; });
                      },
                      ""},
        LostReplyCase{"NotJson", [](httplib::Response& res, Gate&) { reply_with(res, 200, "<html>", "text/html"); },
                      "daemon 响应不是合法 JSON："}),
    [](const testing::TestParamInfo<LostReplyCase>& info) { return info.param.name; });

// The cached daemon is gone and a new one answers elsewhere: the refused
// connection proves the POST never arrived, so it goes to the new daemon once.
TEST_F(Request, PostThatFoundNoDaemonGoesToTheRediscoveredOne) {
  const uint16_t elsewhere = closed_port();
  start_daemon("t");
  probe_first({daemon().port(), elsewhere});
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  daemon().stop();
  FakeDaemon moved("t", elsewhere);
  ASSERT_TRUE(moved.listening());
  auto reply = client().request("POST", "/connect", std::nullopt, 150s);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(moved.count("/connect"), 1u);
  EXPECT_EQ(daemon().count("/connect"), 0u);
}

// Another local user's program listens on the port: it never sees a request, so
// it never learns the token, and the port counts as not answering.
TEST_F(Request, TokenIsNotSentToAListenerOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a daemon as another user";
  constexpr uid_t kNobody = 65534;
  const std::filesystem::path state = make_temp_dir("rdk-other-user-");
  ASSERT_EQ(::chown(state.c_str(), kNobody, kNobody), 0);
  StandInDaemon other({"--token", "t", "--token-file", (state / "api-token").string()},
                      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  write_user_token("t");
  probe_first({other.port()});
  const std::string base = "http://127.0.0.1:" + std::to_string(other.port());

  auto outcome = daemon::attempt({base, "t"}, "POST", "/connect", std::nullopt, 5s);
  ASSERT_TRUE(std::holds_alternative<AttemptError>(outcome));
  auto* held_back = std::get_if<AttemptError::Transport>(&std::get<AttemptError>(outcome).cause);
  ASSERT_NE(held_back, nullptr);
  EXPECT_EQ(held_back->text, text::daemon_listener_untrusted());
  EXPECT_FALSE(held_back->request_sent);

  auto found = client().discover();
  if (found) {
    EXPECT_NE(found.value().base_url, base);
  }

  httplib::Client direct("127.0.0.1", other.port());
  auto stats = direct.Get("/stand-in/stats", {{"Authorization", "Bearer t"}});
  ASSERT_TRUE(stats);
  EXPECT_EQ(Json::parse(stats->body)["requests"], 0);
  other.stop();
  std::filesystem::remove_all(state);
}

// Only listeners that a connection to the address reaches are named (the IPv6
// cases count where the machine has IPv6): Linux treats ::ffff:0.0.0.0 as the
// IPv4 wildcard, an IPv6-only wildcard never takes IPv4, and IPv6 connections
// reach IPv6 sockets only.
TEST(ListenerOwners, NameTheListenersThatTakeConnectionsToTheAddress) {
  const struct {
    const char* bound;
    bool v6_only;
    bool reached_on_127_0_0_1;
    bool reached_on_ipv6_loopback;
  } cases[] = {
      {"127.0.0.1", false, true, false},        {"0.0.0.0", false, true, false},
      {"::", false, true, true},                {"::ffff:127.0.0.1", false, true, false},
      {"::ffff:0.0.0.0", false, true, false},   {"::", true, false, true},
      {"::1", false, false, true},              {"127.0.0.2", false, false, false},
      {"::ffff:127.0.0.2", false, false, false},
  };
  const auto owners_if = [](bool reached) { return reached ? std::vector<uid_t>{geteuid()} : std::vector<uid_t>{}; };
  for (const auto& c : cases) {
    Listening listening(c.bound, 0, c.v6_only);
    if (listening.port == 0 && std::string_view(c.bound).find(':') != std::string_view::npos) continue;
    ASSERT_NE(listening.port, 0) << c.bound;
    const std::string bound = std::string(c.bound) + (c.v6_only ? " v6-only" : "");
    EXPECT_EQ(loopback_listener_owners(listening.port), owners_if(c.reached_on_127_0_0_1)) << bound;
    EXPECT_EQ(listener_owners("::ffff:127.0.0.1", listening.port), owners_if(c.reached_on_127_0_0_1)) << bound;
    EXPECT_EQ(listener_owners("::1", listening.port), owners_if(c.reached_on_ipv6_loopback)) << bound;
    EXPECT_TRUE(listener_owners("localhost", listening.port).empty()) << "names are not resolved";
  }
  EXPECT_TRUE(loopback_listener_owners(closed_port()).empty());
}

// Runs `body` in a child process as `user` and gives its exit code (-1 when it
// could not become that user or did not end normally).
int exit_code_as(uid_t user, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

// A connection to 127.0.0.1:port, and its two ends as this side sees them.
struct Connection {
  explicit Connection(uint16_t port) : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    sockaddr_in here{};
    socklen_t length = sizeof here;
    getsockname(fd, reinterpret_cast<sockaddr*>(&here), &length);
    ends = {"127.0.0.1", ntohs(here.sin_port), "127.0.0.1", port};
  }
  ~Connection() { close(fd); }
  int fd;
  bool connected;
  ConnectionEnds ends;
};

// A listener of this process whose connections a child running as `user`
// accepts, as a service started by systemd with a socket root opened.
class HandedOffListener {
 public:
  explicit HandedOffListener(uid_t user) {
    int accepted[2];
    if (pipe2(accepted, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(accepted[0]);
      if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(1);
      const int connection = accept(listening_.fd, nullptr, nullptr);
      if (connection < 0 || write(accepted[1], "a", 1) != 1) _exit(1);
      char end;
      while (read(connection, &end, 1) > 0) {
      }
      _exit(0);
    }
    close(accepted[1]);
    accepted_ = accepted[0];
  }
  ~HandedOffListener() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(accepted_);
  }
  uint16_t port() const { return listening_.port; }
  bool wait_until_accepted() const {
    char answer;
    return read(accepted_, &answer, 1) == 1;
  }

 private:
  Listening listening_{"127.0.0.1"};
  pid_t child_ = -1;
  int accepted_ = -1;
};

// The kernel names who holds the other end of this very connection: the
// listener's owner until it is accepted, the accepting program's user after,
// so a root listener whose connections another user's service accepts is seen
// for what it is, where asking who listens says root.
TEST(ConnectionPeerOwner, NamesWhoHoldsTheOtherEnd) {
  {
    Listening own("127.0.0.1");
    Connection connection(own.port);
    ASSERT_TRUE(connection.connected);
    EXPECT_EQ(connection_peer_owner(connection.ends), geteuid()) << "own listener, not yet accepted";
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  {
    const uint16_t port = closed_port();
    OtherUsersListener other(kNobody, "127.0.0.1", port);
    ASSERT_TRUE(other.listening());
    Connection connection(port);
    ASSERT_TRUE(connection.connected);
    EXPECT_EQ(connection_peer_owner(connection.ends), kNobody) << "another user's listener";
  }
  {
    HandedOffListener handed_off(kNobody);
    Connection connection(handed_off.port());
    ASSERT_TRUE(connection.connected);
    ASSERT_TRUE(handed_off.wait_until_accepted());
    EXPECT_EQ(loopback_listener_owners(handed_off.port()), std::vector<uid_t>{0}) << "the listener is root's";
    EXPECT_EQ(connection_peer_owner(connection.ends), kNobody) << "accepted by another user";
  }
  {
    ConnectionEnds gone{"127.0.0.1", closed_port(), "127.0.0.1", closed_port()};
    EXPECT_EQ(connection_peer_owner(gone), std::nullopt) << "no such connection";
  }
}

// Root's listeners get only the system-wide token, which root's daemon wrote:
// another user's token stays with that user's own programs.
TEST_F(Request, RootsListenerGetsOnlyTheSystemWideToken) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the client as another user";
  StandInDaemon root_daemon({"--token", "t", "--token-file", (home_.path() / "root-token").string()});
  const std::string base = "http://127.0.0.1:" + std::to_string(root_daemon.port());
  const int code = exit_code_as(kNobody, [&base] {
    const auto outcome = daemon::attempt({base, "t", false}, "GET", "/status", std::nullopt, 5s);
    const auto* error = std::get_if<AttemptError>(&outcome);
    const auto* held_back = error ? std::get_if<AttemptError::Transport>(&error->cause) : nullptr;
    if (!held_back || held_back->text != text::daemon_listener_untrusted() || held_back->request_sent) return 1;
    const auto system_wide = daemon::attempt({base, "t", true}, "GET", "/status", std::nullopt, 5s);
    return std::holds_alternative<Json>(system_wide) ? 0 : 2;
  });
  EXPECT_EQ(code, 0) << "1: a user's token went to root's listener; 2: the system-wide token did not";

  httplib::Client direct("127.0.0.1", root_daemon.port());
  auto stats = direct.Get("/stand-in/stats", {{"Authorization", "Bearer t"}});
  ASSERT_TRUE(stats);
  EXPECT_EQ(Json::parse(stats->body)["requests"], 1) << "only the system-wide token's request arrived";
}

// This user's IPv6-only wildcard shares its port with another user's listener
// on the IPv4 wildcard in its mapped IPv6 form, which takes 127.0.0.1: the token
// stays here.
TEST_F(Request, TokenIsNotSentWhenAnotherUsersMappedWildcardTakesLoopback) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  constexpr uid_t kNobody = 65534;
  Listening own("::", 0, true);
  if (own.port == 0) GTEST_SKIP() << "no IPv6 on this machine";
  OtherUsersListener other(kNobody, "::ffff:0.0.0.0", own.port);
  ASSERT_TRUE(other.listening());

  const std::vector<uid_t> owners = loopback_listener_owners(own.port);
  EXPECT_EQ(owners, std::vector<uid_t>{kNobody});
  const std::string base = "http://127.0.0.1:" + std::to_string(own.port);
  auto outcome = daemon::attempt({base, "t"}, "GET", "/status", std::nullopt, 5s);
  ASSERT_TRUE(std::holds_alternative<AttemptError>(outcome));
  auto* held_back = std::get_if<AttemptError::Transport>(&std::get<AttemptError>(outcome).cause);
  ASSERT_NE(held_back, nullptr);
  EXPECT_EQ(held_back->text, text::daemon_listener_untrusted());
  EXPECT_FALSE(held_back->request_sent);
}

TEST_F(Request, DaemonStoppedAfterBeingCached) {
  SKIP_UNLESS_CONTRACT_PORTS_FREE();
  start_daemon("t");
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  daemon().stop();
  auto reply = client().request("GET", "/status", std::nullopt, 15s);
  ASSERT_FALSE(reply);
  EXPECT_THAT(reply.error(), StartsWith(kProbesFailedHead + "http://127.0.0.1:19627："));
  EXPECT_THAT(reply.error(), EndsWith(kProbesFailedTail));
}

// A daemon that streams without end is cut off where the JSON reader's limit
// lies, not buffered.
TEST_F(Request, EndlessReplyIsATransportFailure) {
  start_daemon("t");
  daemon().answer([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/status") return reply_with(res, 200, "{}");
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      static const std::string chunk(64 * 1024, ' ');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  auto reply = client().request("GET", "/doctor", std::nullopt, 45s);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "无法连接 daemon：reply body larger than 4 MiB。请确认 roamdesk-daemon 已启动");
}

// The cache lock is not held during I/O: a quick request finishes while a slow
// one is still waiting for its reply.
TEST_F(Request, SlowRequestDoesNotHoldUpOthers) {
  start_daemon("t");
  ASSERT_TRUE(client().request("GET", "/status", std::nullopt, 15s));
  Gate gate;
  daemon().answer([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/connect") gate.hold();
    reply_with(res, 200, R"({"ok":true})");
  });
  auto slow = std::async(std::launch::async, [this] { return client().request("POST", "/connect", std::nullopt, 150s); });
  auto quick = client().request("GET", "/status", std::nullopt, 15s);
  EXPECT_TRUE(quick);
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);
  gate.open();
  EXPECT_TRUE(slow.get());
  daemon().stop();  // the held handler finishes before the gate goes away
}

TEST(FormatErr, GivesTheTextOfEachError) {
  EXPECT_EQ(daemon::format_err({AttemptError::Transport{"Connection refused"}}),
            "无法连接 daemon：Connection refused。请确认 roamdesk-daemon 已启动");
  EXPECT_EQ(daemon::format_err({AttemptError::Http{502, "上游失败"}}), "daemon HTTP 502：上游失败");
  EXPECT_EQ(daemon::format_err({AttemptError::Http{401, ""}}), "daemon HTTP 401");
}

}  // namespace
}  // namespace rdk::test
