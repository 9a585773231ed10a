// Fleet runs of the built quorctl against a sandbox that misbehaves on
// request: order under random delays, the connection bound, reconnects,
// Retry-After and --rate seen on the server's clock, and an interrupted run
// resumed with the --skip it printed.
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sandbox/profile.h"
#include "sandbox/traffic.h"
#include "tests/testsupport/sandbox_fixture.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace sandboxtest {
namespace {

using namespace std::chrono_literals;

class FleetTest : public SandboxProfileTest {
 protected:
  testsupport::ProcessResult Run(const std::string& lines, std::vector<std::string> args) {
    home_.Write("ids.txt", lines);
    args.insert(args.end(), {"--from", home_.File("ids.txt")});
    return testsupport::RunQuorctl(args, {.home = home_.path(),
                                          .secrets = {kTokens.admin, kTokens.superadmin, kTokens.manufacturer},
                                          .options = {.timeout = 60s}});
  }


  // The "result" ids of JSON-mode output, in output order.
  static std::vector<std::string> ResultIds(const std::string& out) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      const json line = json::parse(out.substr(start, end - start), nullptr, false);
      ids.push_back(line.contains("result") ? line["result"].value("id", "?") : "failed");
    }
    return ids;
  }

};

// Answers leave in random order; the output keeps the input's, and no more
// connections are used than there are workers.
TEST_F(FleetTest, InputOrderUnderRandomDelaysOverAtMostNConnections) {
  constexpr std::size_t kLines = 40;
  Serve({.delay_jitter = 40ms}, kLines);
  const auto r = Run(PreloadedLines(1, kLines), {"-o", "json", "lookup", "--parallel", "4"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> expected;
  for (std::size_t i = 1; i <= kLines; ++i) expected.push_back(sandbox::PreloadGuid(i));
  EXPECT_EQ(ResultIds(r.out), expected);
  const json stats = Stats();
  EXPECT_EQ(stats["requests"]["arrived"], kLines);
  EXPECT_LE(stats["connections"]["used"].get<int>(), 4);
  EXPECT_LE(stats["connections"]["peak_open"].get<int>(), 4);
  // Answers really did leave in another order than their requests came.
  std::vector<std::pair<std::int64_t, std::int64_t>> by_answer;
  for (const json& rec : stats["records"]) by_answer.emplace_back(rec["answered_us"], rec["arrival"]);
  ASSERT_EQ(by_answer.size(), kLines);
  std::sort(by_answer.begin(), by_answer.end());
  EXPECT_FALSE(std::is_sorted(by_answer.begin(), by_answer.end(),
                              [](const auto& a, const auto& b) { return a.second < b.second; }));
}

// Traced, the workers write to standard error while the results go to
// standard output, to which it is tied: each result is still written once.
TEST_F(FleetTest, ATracedRunWritesEachResultOnce) {
  constexpr std::size_t kLines = 3000;
  Serve({}, kLines);
  const auto r = Run(PreloadedLines(1, kLines), {"-o", "json", "lookup", "--parallel", "8"});  // traced
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.trace.empty());
  std::vector<std::string> expected;
  for (std::size_t i = 1; i <= kLines; ++i) expected.push_back(sandbox::PreloadGuid(i));
  const auto got = ResultIds(r.out);
  EXPECT_EQ(got.size(), kLines);
  EXPECT_TRUE(got == expected) << "a result was written twice or out of order";
}

// A server that closes kept-alive connections, saying so or not: the next
// request opens a new one, and no line fails. A request that went out on a
// connection closed under it is sent again by the retry policy alone, so the
// run keeps its retries.
TEST_F(FleetTest, ReconnectsWhenTheServerClosesAConnection) {
  for (const bool quietly : {false, true}) {
    SCOPED_TRACE(quietly ? "closed quietly" : "Connection: close");
    Serve({.close_after = 3, .close_quietly = quietly}, 20);
    const auto r = Run(PreloadedLines(1, 20), {"-o", "json", "lookup", "--parallel", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(ResultIds(r.out).size(), 20u);
    EXPECT_GE(Stats()["connections"]["used"].get<int>(), 7);  // 20 requests, 3 a connection
  }
}

// Every first request fails with 503 and "Retry-After: 1": each line is
// retried once, and never before the second the server asked for.
TEST_F(FleetTest, RetriesWaitOutRetryAfterOnTheServersClock) {
  Serve({.fail_once = true, .fail_status = 503, .retry_after = "1"}, 4);
  const auto r = Run(PreloadedLines(1, 4), {"-o", "json", "lookup", "--parallel", "4"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("4 lines read, 4 succeeded, 0 failed, 4 retries"), std::string::npos) << r.err;
  const json records = Stats()["records"];
  ASSERT_EQ(records.size(), 8u);
  for (std::size_t i = 1; i <= 4; ++i) {
    std::vector<json> of_line;
    for (const json& rec : records)
      if (rec["target"] == "/appliances/" + sandbox::PreloadGuid(i)) of_line.push_back(rec);
    ASSERT_EQ(of_line.size(), 2u);
    EXPECT_TRUE(of_line[0]["injected"]);
    EXPECT_EQ(of_line[1]["status"], 200);
    EXPECT_GE(of_line[1]["arrived_us"].get<std::int64_t>() - of_line[0]["answered_us"].get<std::int64_t>(), 1000000);
  }
}

// --rate 20: thirty requests arrive spread over at least 29 intervals of 50 ms.
TEST_F(FleetTest, RateLimitSpacesRequests) {
  Serve({}, 30);
  // The pace gives request k a slot k intervals after the first, and the
  // first no earlier than the run's start: on the server's clock (the same
  // monotonic clock) request k arrives no earlier than that. A bound from
  // below: the server's own scheduling delays only make arrivals later.
  const std::int64_t began_us = sandbox::MonotonicMicros();
  const auto r = Run(PreloadedLines(1, 30), {"-o", "json", "lookup", "--parallel", "8", "--rate", "20"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const json stats = Stats();
  std::vector<std::int64_t> arrived;
  for (const json& rec : stats["records"]) arrived.push_back(rec["arrived_us"]);
  ASSERT_EQ(arrived.size(), 30u);
  std::sort(arrived.begin(), arrived.end());
  for (std::size_t k = 0; k < arrived.size(); ++k)
    EXPECT_GE(arrived[k] - began_us, static_cast<std::int64_t>(k) * 50000) << "request " << k << " before its slot";
}

// SIGINT mid-run: the lines under way finish, the summary names the --skip
// that resumes, and the second run registers the rest: none lost, none twice.
TEST_F(FleetTest, InterruptedRunResumesWithoutGapOrRepeat) {
  Serve({.delay = 100ms}, 0);
  std::string lines = "# appliances to register\n";
  std::vector<std::string> guids;
  for (int i = 0; i < 40; ++i) {
    guids.push_back(NewGuid());
    lines += guids.back() + "\n";
  }
  home_.Write("ids.txt", lines);
  testsupport::Environment env = testsupport::BaseEnvironment();
  env["HOME"] = home_.path();
  env["Q"] = testsupport::QuorctlBinary();
  // Interrupts once the first result is out, so the run is surely under way.
  const std::string script =
      "\"$Q\" -o json register --from ids.txt --parallel 2 >out.txt 2>err.txt & pid=$!\n"
      "until grep -q result out.txt 2>/dev/null || ! kill -0 $pid 2>/dev/null; do sleep 0.02; done\n"
      "kill -INT $pid; wait $pid; echo $?\n";
  const auto first = testsupport::RunProcess({"/bin/sh", "-c", script}, env, {.cwd = home_.path(), .timeout = 60s});
  EXPECT_EQ(first.out, "130\n") << first.err;
  const std::string err = testsupport::ReadFile(home_.File("err.txt"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(err, m, std::regex("interrupted; resume with --skip (\\d+)\n"))) << err;
  const std::string skip = m[1];
  const std::string out1 = testsupport::ReadFile(home_.File("out.txt"));
  ASSERT_LT(ResultIds(out1).size(), guids.size()) << "the run ended before the interrupt";

  const auto second = testsupport::RunQuorctl(
      {"-o", "json", "register", "--from", "ids.txt", "--skip", skip},
      {.home = home_.path(), .secrets = {kTokens.admin, kTokens.superadmin, kTokens.manufacturer}});
  EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
  std::vector<std::string> ids = ResultIds(out1);
  for (const auto& id : ResultIds(second.out)) ids.push_back(id);
  EXPECT_EQ(ids, guids) << "first:\n" << out1 << err << "\nsecond:\n" << second.out << second.err;
  // Each appliance was registered by exactly one request.
  const json stats = Stats();
  std::multiset<std::string> posted;
  for (const json& rec : stats["records"])
    if (rec["method"] == "POST") posted.insert(rec["target"]);
  EXPECT_EQ(posted.size(), guids.size());
}

}  // namespace
}  // namespace sandboxtest
