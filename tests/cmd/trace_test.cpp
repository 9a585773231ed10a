// The trace of a command run in-process: every configured token is masked
// wherever an answer shows it, not only the one its own request sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/stub_client.h"

namespace {

using cmdtest::CmdTest;

constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";

TEST_F(CmdTest, TraceMasksEveryConfiguredTokenInEveryAnswer) {
  WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
  env["QUORCTL_DEBUG"] = "1";
  const auto& tokens = testsupport::kTestTokens;
  const std::string echo = tokens.admin + " " + tokens.superadmin + " " + tokens.manufacturer;
  const std::string meta = R"("meta":{"echo":")" + echo + R"("})";
  const std::string path = std::string("/alpha/appliances/") + kId;
  struct Case {
    std::vector<std::string> args;  // sends the token named last
    std::string method, path, body;
  } cases[] = {
      {{"lookup", kId}, "GET", path,
       R"({"data":{"attributes":{"created":"c","status":"s"},"id":")" + std::string(kId) + R"(","type":"appliance"},)" +
           meta + "}"},
      {{"passphrases", kId}, "GET", path + "/passphrases", R"({"data":[],)" + meta + "}"},
      {{"deregister", kId}, "DELETE", path, "{" + meta + "}"},
      {{"genpassphrase", kId, "pp", "--auth-token", "own-token"}, "POST", path + "/passphrases",
       R"({"data":{"id":"pp","type":"passphrase"},)" + meta + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto stub = std::make_shared<testsupport::StubClient>();
    stub->Register(testsupport::MatchRequest(c.method, c.path),
                   testsupport::Reply(200, {{"Content-Type", "application/vnd.api+json"}, {"X-Echo", echo}}, c.body));
    http = stub;
    const auto r = Quorctl(c.args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& secret : {tokens.admin, tokens.superadmin, tokens.manufacturer, std::string("own-token")}) {
      EXPECT_EQ(r.err.find(secret), std::string::npos) << secret << " in the trace:\n" << r.err;
    }
    EXPECT_NE(r.err.find("< X-Echo: xxxxx "), std::string::npos) << r.err;
    stub->Verify();
  }
}

}  // namespace
