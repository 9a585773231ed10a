// A server that stalls is cut off at the request time-out. The tool runs
// in-process with the real libcurl client against a loopback server, with the
// time-out shortened through the context: the production bound (30 s) is the
// parameter objects' default, checked where requests are written.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/context.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/stub_client.h"

namespace {

using namespace std::chrono_literals;
using cmdtest::CmdTest;

constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
const std::string kPath = std::string("/alpha/appliances/") + kId;

class Stall : public CmdTest {
 protected:
  // The fixture's own profile, pointed at the loopback server.
  void WriteProfile(const testsupport::LoopbackServer& server) {
    WriteHomeConfig(".quorctl.yaml", testsupport::TestProfile("https://" + server.host() + "/alpha", server.ca_file()));
  }
};

TEST_F(Stall, AStalledAnswerEndsAtTheRequestTimeOut) {
  struct Row {
    std::string name;
    std::function<void(testsupport::LoopbackServer&)> script;
  } rows[] = {
      // Each stalls far past the time-out: only the bound ends the request.
      {"stall before headers", [](auto& s) { s.Expect("GET", kPath).Stall(60s).Respond(200); }},
      {"stall after headers", [](auto& s) { s.Expect("GET", kPath).Respond(200).StallAfterHeaders(); }},
  };
  request_timeout = 1s;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::LoopbackServer server;
    row.script(server);
    WriteProfile(server);
    const cmdtest::Outcome r = Quorctl({"lookup", kId});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(server.Requests().size(), 1u) << "the server saw the request";
    const std::string block = "Unable to look up appliance '" + std::string(kId) +
                              "'\n\nError:\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetail: ";
    const auto at = r.out.find(block);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string detail = r.out.substr(at + block.size());
    EXPECT_NE(detail.find("timed out"), std::string::npos) << detail;
    EXPECT_EQ(detail.find('\n'), detail.size() - 1) << "one line";
  }
}

// The time-out each request carries: the default unless the context sets one.
TEST_F(Stall, TheRequestCarriesTheContextTimeOutOrTheDefault) {
  WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
  const std::string answer =
      std::string(R"({"data":{"attributes":{"created":"c","status":"enabled"},"id":")") + kId + R"(","type":"appliance"}})";
  struct Case {
    std::optional<std::chrono::nanoseconds> injected;
    std::chrono::nanoseconds sent;
  } cases[] = {{std::nullopt, 30s}, {1500ms, 1500ms}};
  for (const Case& c : cases) {
    auto stub = std::make_shared<testsupport::StubClient>();
    stub->Register(testsupport::MatchRequest("GET", kPath),
                   testsupport::Reply(200, {{"Content-Type", "application/vnd.api+json"}}, answer));
    http = stub;
    request_timeout = c.injected;
    const cmdtest::Outcome r = Quorctl({"lookup", kId});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto requests = stub->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].timeout, c.sent);
    EXPECT_EQ(requests[0].context, nullptr);
  }
}

// In a fleet run the second interrupt ends a request that the server holds:
// the first stops new lines, the second aborts the one under way, long before
// its time-out, and its line says so.
TEST_F(Stall, ASecondInterruptAbortsTheRequestsOfAFleetRun) {
  testsupport::LoopbackServer server;
  auto interrupts = std::make_shared<cmd::RaisedInterrupts>();
  server.Expect("GET", kPath)
      .OnArrival([&] {
        interrupts->Raise();
        interrupts->Raise();
      })
      .Stall(60s)
      .Respond(200);
  WriteProfile(server);
  adjust = [&](cmd::Context& ctx) { ctx.interrupts = interrupts; };
  const cmdtest::Outcome r =
      Quorctl({"-o", "json", "lookup", "--from", "-", "--parallel", "1"}, std::string(kId) + "\n" + kId + "\n");
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(r.out.find("aborted"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("interrupted; resume with --skip 1"), std::string::npos) << r.err;
}

}  // namespace
