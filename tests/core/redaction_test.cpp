#include <gtest/gtest.h>

#include "core/redaction.h"

namespace rdk {
namespace {

struct RedactCase {
  const char* text;
  const char* redacted;
};

void PrintTo(const RedactCase& c, std::ostream* os) { *os << c.text; }

class SecretShapes : public testing::TestWithParam<RedactCase> {};

TEST_P(SecretShapes, AreReplacedByMarkersThatKeepTheLength) {
  EXPECT_EQ(redact_text(GetParam().text), GetParam().redacted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecretShapes,
    testing::Values(
        RedactCase{"Authorization: Bearer abcdef123456", "Authorization: Bearer <token: 12 chars>"},
        RedactCase{"session eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl ok",
                   "session <token: 49 chars> ok"},
        RedactCase{"open http://localhost:3001/api/auth/auto?ticket=s3cr3t-t1cket&x=1",
                   "open http://localhost:3001/api/auth/auto?ticket=<token: 13 chars>&x=1"},
        RedactCase{"qr https://access.roamdesk.io/pair?t=pairTicket123", "qr https://access.roamdesk.io/pair?t=<token: 13 chars>"},
        RedactCase{R"({"ui":{"port":3001,"autoLoginToken": "abc123xyz"}})", R"({"ui":{"port":3001,"autoLoginToken": "<token: 9 chars>"}})"},
        RedactCase{R"({"adminPassword":"pw\"quoted"})", R"({"adminPassword":"<password: 10 chars>"})"},
        RedactCase{"ADMIN_PASSWORD=hunter22 done", "ADMIN_PASSWORD=<password: 8 chars> done"},
        RedactCase{"first password: hunter22", "first password: <password: 8 chars>"},
        RedactCase{"hasToken: true, port 19527", "hasToken: true, port 19527"},
        RedactCase{"无法连接 daemon：Connection refused", "无法连接 daemon：Connection refused"}));

TEST(Redaction, RemembersSecretsAndReplacesThemAnywhere) {
  remember_secret("daemon-token-value-42");
  remember_secret("一二三四五六", "password");
  remember_secret("abc");  // too short to tell from ordinary text
  EXPECT_EQ(redact_text("got daemon-token-value-42!daemon-token-value-42"), "got <token: 21 chars>!<token: 21 chars>");
  EXPECT_EQ(redact_text("typed 一二三四五六."), "typed <password: 6 chars>.");
  EXPECT_EQ(redact_text("abc"), "abc");
}

TEST(Redaction, RemembersTheSecretMembersOfAReply) {
  remember_secret_members(Json::parse(R"({"ok":true,"ui":{"adminPassword":"Adm1n-pw","port":3001},"list":[{"ticket":"tk-998877"}]})"));
  EXPECT_EQ(redact_text("pw Adm1n-pw ticket tk-998877 port 3001"),
            "pw <password: 8 chars> ticket <token: 9 chars> port 3001");
}

TEST(Redaction, JsonKeepsItsShapeAndLosesItsSecrets) {
  const Json config = Json::parse(R"({"autostart":true,"ui":{"port":3001,"autoLoginToken":"x1y2z3w4","adminPassword":"pw-123"},
                                      "note":"see ?ticket=abcd1234","accessToken":null})");
  const Json expected = Json::parse(R"({"autostart":true,"ui":{"port":3001,"autoLoginToken":"<token: 8 chars>",
                                        "adminPassword":"<password: 6 chars>"},"note":"see ?ticket=<token: 8 chars>","accessToken":null})");
  EXPECT_EQ(redact_json(config), expected);
}

TEST(Redaction, MarkersCountCharactersNotBytes) {
  EXPECT_EQ(secret_marker("密码密码"), "<token: 4 chars>");
  EXPECT_EQ(secret_marker("", "password"), "<password: 0 chars>");
}

}  // namespace
}  // namespace rdk
