// Fleet runs (--from) of the built binary against the scripted server: what
// each line prints, in input order, the summary and exit status, which
// requests are sent again and when. The usage failures and the line forms run
// in-process (cmd/fleet_test).
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/commands_fixture.h"

namespace {

using namespace e2etest;
using nlohmann::json;

constexpr const char* kOther = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kOtherPath = std::string("/alpha/appliances/") + kOther;

std::string OtherAppliance() {
  std::string body = kAppliance;
  return std::regex_replace(body, std::regex(kId), kOther);
}

class Fleet : public Commands {
 protected:
  // Writes the lines to a file of the home folder and runs the command over it.
  ProcessResult RunOver(const std::string& lines, std::vector<std::string> args,
                        const testsupport::Environment& env = {}) {
    home.Write("ids.txt", lines);
    args.insert(args.end(), {"--from", home.File("ids.txt")});
    return Quorctl(args, "", env);
  }

  // What the single command prints on standard output after the config line.
  std::string Single(const std::vector<std::string>& args) {
    const auto r = Quorctl(args);
    return r.out.substr(std::min(r.out.size(), ConfigLine().size()));
  }

  static std::string SummaryOf(const std::string& err) {
    std::smatch m;
    std::regex_search(err, m, std::regex("quorctl: (\\d+ lines read, \\d+ succeeded, \\d+ failed, \\d+ retries), "
                                         "\\d+\\.\\d\\d s elapsed\n"));
    return m.empty() ? "no summary in: " + err : m[1].str();
  }
};

// Good lines, a bad UUID, a wrong argument count and a 404: each line prints
// what the single command prints, in input order, and the run exits 1.
TEST_F(Fleet, TextModePrintsWhatTheSingleCommandsPrintInOrder) {
  const std::string lines = std::string(kId) + " 10.0.0.0/8;192.0.2.0/24\nnot-a-uuid x\n" + kOther + "\n\n# done\n" +
                            kOther + " 198.51.100.0/24\r\n";
  const std::vector<std::vector<std::string>> singles = {
      {"updatenetworkacl", kId, "10.0.0.0/8;192.0.2.0/24"},
      {"updatenetworkacl", "not-a-uuid", "x"},
      {"updatenetworkacl", kOther},
      {"updatenetworkacl", kOther, "198.51.100.0/24"},
  };
  // The first answer is the slowest, so answers arrive out of order.
  auto script = [&] {
    server.Expect("PUT", kPath + "/acl/ip")
        .Respond(200, {{"Content-Type", "application/vnd.api+json"}}, Whitelist(R"(["10.0.0.0/8","192.0.2.0/24"])"))
        .Stall(std::chrono::milliseconds(300));
    Answer("PUT", kOtherPath + "/acl/ip", 404, kNotFound);
  };
  script();
  std::string expected;
  for (const auto& args : singles) expected += Single(args);
  script();
  const auto r = RunOver(lines, {"updatenetworkacl", "--parallel", "4", "--yes"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, ConfigLine() + expected);
  EXPECT_EQ(SummaryOf(r.err), "4 lines read, 1 succeeded, 3 failed, 0 retries");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "only the summary: " << r.err;
}

// A busy answer to a GET is sent again, and no earlier than the server asked;
// every worker waits out a 429's Retry-After, not only the one that got it.
TEST_F(Fleet, BusyAnswersAreRetriedAfterTheirRetryAfter) {
  const testsupport::HeaderList busy = {{"Content-Type", "application/vnd.api+json"}, {"Retry-After", "1"}};
  server.Expect("GET", kPath).Respond(429, busy, ErrorBody(429, "Too Many Requests", "Slow down"));
  server.Expect("GET", kPath).Respond(200, {{"Content-Type", "application/vnd.api+json"}}, kAppliance);
  server.Expect("GET", kOtherPath)
      .Respond(200, {{"Content-Type", "application/vnd.api+json"}}, OtherAppliance())
      .Stall(std::chrono::milliseconds(300));
  const std::string third = "/alpha/appliances/7c9e6679-7425-40de-944b-e07fc1f90ae7";
  Answer("GET", third, 404, kNotFound);
  const auto r = RunOver(std::string(kId) + "\n" + kOther + "\n7c9e6679-7425-40de-944b-e07fc1f90ae7\n",
                         {"-o", "json", "lookup", "--parallel", "2"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const auto out = JsonLines(r.out);
  ASSERT_EQ(out.size(), 3u) << r.out;
  EXPECT_EQ(out[0]["result"]["id"], kId);
  EXPECT_EQ(out[1]["result"]["id"], kOther);
  EXPECT_EQ(SummaryOf(r.err), "3 lines read, 2 succeeded, 1 failed, 1 retries");

  const auto requests = server.Requests();
  std::vector<std::chrono::steady_clock::time_point> first_busy, retried, third_line;
  for (const auto& q : requests) {
    if (q.path == kPath) (first_busy.empty() ? first_busy : retried).push_back(q.at);
    if (q.path == third) third_line.push_back(q.at);
  }
  ASSERT_EQ(retried.size(), 1u);
  ASSERT_EQ(third_line.size(), 1u);
  EXPECT_GE(retried[0] - first_busy[0], std::chrono::seconds(1));
  // The other worker was done with its line after 300 ms and then waited too.
  EXPECT_GE(third_line[0] - first_busy[0], std::chrono::seconds(1));
}

// What may have reached the server is never sent twice; what never left is.
TEST_F(Fleet, OnlyWhatIsSafeIsSentAgain) {
  const testsupport::HeaderList busy = {{"Content-Type", "application/vnd.api+json"}, {"Retry-After", "0"}};
  server.Expect("POST", "/alpha/appliances").Respond(503, busy, ErrorBody(503, "Busy", "Try later"));
  server.Expect("POST", kPath + "/authtoken").Respond(503, busy, ErrorBody(503, "Busy", "Try later"));
  const auto reg = RunOver(std::string(kId) + "\n", {"-o", "json", "register"});
  const auto reset = RunOver(std::string(kId) + "\n", {"-o", "json", "resetauth", "--yes"});
  for (const auto* r : {&reg, &reset}) {
    EXPECT_EQ(r->exit_code, 1);
    const auto out = JsonLines(r->out);
    ASSERT_EQ(out.size(), 1u) << r->out;
    EXPECT_EQ(out[0]["error"]["attempts"], 1) << r->out;
    EXPECT_EQ(SummaryOf(r->err), "1 lines read, 0 succeeded, 1 failed, 0 retries");
  }
  EXPECT_EQ(server.Requests().size(), 2u);

  // Nothing listens on the DSN's port: the connection is refused every time,
  // and even a registration is tried again, as it never left.
  home.Write(".quorctl.yaml",
             "development:\n  dsn: https://127.0.0.1:1/alpha\n  admintoken: a\n  superadmintoken: s\n  mfrtoken: m\n");
  const auto refused = RunOver(std::string(kId) + "\n", {"-o", "json", "register", "--retries", "2"});
  EXPECT_EQ(refused.exit_code, 1);
  const auto out = JsonLines(refused.out);
  ASSERT_EQ(out.size(), 1u) << refused.out;
  EXPECT_EQ(out[0]["error"]["status"], -1);
  EXPECT_EQ(out[0]["error"]["attempts"], 3);
  EXPECT_EQ(SummaryOf(refused.err), "1 lines read, 0 succeeded, 1 failed, 2 retries");
}

// QUORCTL_RETRIES gives a single command the same policy; without it, one attempt.
TEST_F(Fleet, QuorctlRetriesGivesSingleCommandsRetries) {
  const testsupport::HeaderList busy = {{"Content-Type", "application/vnd.api+json"}, {"Retry-After", "0"}};
  server.Expect("GET", kPath).Respond(503, busy, ErrorBody(503, "Busy", "Try later"));
  Answer("GET", kPath, 200, kAppliance);
  const auto r = Quorctl({"lookup", kId}, "", {{"QUORCTL_RETRIES", "1"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, ConfigLine() + "Appliance Details:\n\tID: " + kId +
                       "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\n");
  EXPECT_EQ(server.Requests().size(), 2u);
  // Each attempt is traced.
  const auto busy_at = r.trace.find("\n< 503 ");
  ASSERT_NE(busy_at, std::string::npos) << r.trace;
  EXPECT_NE(r.trace.find("\n< 200 ", busy_at), std::string::npos) << r.trace;

  server.Expect("GET", kPath).Respond(503, busy, ErrorBody(503, "Busy", "Try later"));
  const auto once = Quorctl({"-o", "json", "lookup", kId});
  EXPECT_EQ(once.exit_code, 1);
  EXPECT_EQ(server.Requests().size(), 3u);
}

// --skip passes over input lines, blank and comment lines included; "-"
// reads standard input; every attempt's trace names its line.
TEST_F(Fleet, SkipStandardInputAndTrace) {
  Answer("GET", kOtherPath, 200, OtherAppliance());
  const auto r = Quorctl({"-o", "json", "lookup", "--from", "-", "--skip", "2"},
                         std::string(kId) + "\n# comment\n" + kOther + "\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto out = JsonLines(r.out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["line"], 3);
  EXPECT_EQ(out[0]["result"]["id"], kOther);
  EXPECT_NE(r.trace.find("* line 3, attempt 1\n> GET "), std::string::npos) << r.trace;
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
