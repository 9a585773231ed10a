// The built quorctl's fleet safety controls against the sandbox, counted on
// the server's side: a dry run sends nothing but lookups, a failure budget
// bounds what a failing service is sent, and the file of failed lines re-runs
// exactly the failures.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sandbox/profile.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/sandbox_fixture.h"
#include "tests/testsupport/tempdir.h"

namespace sandboxtest {
namespace {

using namespace std::chrono_literals;

class FleetSafetyTest : public SandboxProfileTest {
 protected:
  void ResetStats() { EXPECT_EQ(CallVia(*NewClient(), "DELETE", "/_sandbox/stats", kTokens.admin).status, 200); }

  // How many requests of each method the server has seen.
  std::map<std::string, int> Methods() {
    std::map<std::string, int> count;
    const json stats = Stats();
    for (const json& rec : stats["records"]) ++count[rec["method"].get<std::string>()];
    return count;
  }

};

TEST_F(FleetSafetyTest, ADryRunOfAThousandSendsOnlyLookupsThenTheRunDeregistersThem) {
  constexpr std::size_t kLines = 1000;
  Serve({}, kLines);
  home_.Write("ids.txt", PreloadedLines(1, kLines));

  const auto dry = Quorctl({"deregister", "--from", "ids.txt", "--dry-run", "--parallel", "8"});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_NE(dry.err.find("quorctl: dry run: 1000 lines checked, 1000 would be sent, 0 would fail\n"), std::string::npos)
      << dry.err;
  EXPECT_NE(dry.out.find("line 1000: would deregister " + sandbox::PreloadGuid(kLines) + ": registered "),
            std::string::npos);
  EXPECT_EQ(Methods(), (std::map<std::string, int>{{"GET", 1000}}));

  // Without a terminal and without --yes: refused, nothing sent.
  ResetStats();
  const auto refused = Quorctl({"deregister", "--from", "ids.txt"});
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_NE(refused.err.find("give --yes"), std::string::npos) << refused.err;
  EXPECT_EQ(Stats()["requests"]["arrived"], 0);

  const auto real = Quorctl({"deregister", "--from", "ids.txt", "--yes", "--parallel", "8"});
  EXPECT_EQ(real.exit_code, 0) << real.err;
  EXPECT_EQ(Methods(), (std::map<std::string, int>{{"DELETE", 1000}}));
  EXPECT_EQ(Call("GET", Path(sandbox::PreloadGuid(1)), kTokens.admin).status, 404);
}

// Every request fails: with --max-failures 10 and 4 workers, no line starts
// after the eleventh failure, so at most 10 + 4 reach the server.
TEST_F(FleetSafetyTest, AFailureBudgetBoundsWhatAFailingServiceIsSent) {
  Serve({.fail_share = 1, .fail_status = 500}, 0);
  home_.Write("ids.txt", PreloadedLines(1, 500));
  const auto r = Quorctl({"-o", "json", "lookup", "--from", "ids.txt", "--parallel", "4", "--max-failures", "10"});
  EXPECT_EQ(r.exit_code, 1);
  const int arrived = Stats()["requests"]["arrived"];
  EXPECT_GE(arrived, 11);
  EXPECT_LE(arrived, 14);
  EXPECT_NE(r.err.find("quorctl: stopped after " + std::to_string(arrived) + " failed lines; resume with --skip " +
                       std::to_string(arrived) + "\n"),
            std::string::npos)
      << r.err;
}

// Some lines fail: the file of failed lines, run again, sends exactly those.
TEST_F(FleetSafetyTest, TheFailedFileReRunsExactlyTheFailures) {
  Serve({}, 20);
  // Lines 1 to 20 exist; 21 to 25 were never registered, and one line is no UUID.
  home_.Write("ids.txt", PreloadedLines(1, 25) + "not-a-uuid\n");
  const auto first = Quorctl({"disable", "--from", "ids.txt", "--yes", "--failed", "failed.txt"});
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(testsupport::ReadFile(home_.File("failed.txt")), PreloadedLines(21, 25) + "not-a-uuid\n");

  ResetStats();
  const auto again = Quorctl({"disable", "--from", "failed.txt", "--yes"});
  EXPECT_EQ(again.exit_code, 1);
  std::set<std::string> targets;
  const json stats = Stats();
  for (const json& rec : stats["records"]) targets.insert(rec["target"].get<std::string>());
  std::set<std::string> expected;
  for (std::size_t i = 21; i <= 25; ++i) expected.insert("/appliances/" + sandbox::PreloadGuid(i));
  EXPECT_EQ(targets, expected);
  EXPECT_EQ(stats["requests"]["arrived"], 5);
}

}  // namespace
}  // namespace sandboxtest
