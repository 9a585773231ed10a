// Fleet runs of the built quorctl under the faults operators meet, each
// judged by the sandbox's own record of what it was sent: a request served
// and then hung up on, a stop while workers wait on the pace (SIGINT and
// SIGTERM), standard output closed or full, and one chaos run: hang-ups, an
// interrupt, a resume from the --skip it printed.
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox/server.h"
#include "sandbox/traffic.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/sandbox_fixture.h"
#include "tests/testsupport/tempdir.h"

namespace sandboxtest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMayHaveArrived = "it may have reached the server and was not sent again";

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
  return lines;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The appliance ID of a request's target, "" when it names none.
std::string TargetId(const std::string& target) {
  static const std::regex id("/appliances/([0-9a-f-]{36})");
  std::smatch m;
  return std::regex_search(target, m, id) ? std::string(m[1]) : "";
}

class FleetFaultsTest : public SandboxProfileTest {
 protected:
  // `script` under /bin/sh in the home folder, with $Q the quorctl binary;
  // what it prints on standard output.
  testsupport::ProcessResult Shell(const std::string& script) {
    testsupport::Environment env = testsupport::BaseEnvironment();
    env["HOME"] = home_.path();
    env["Q"] = testsupport::QuorctlBinary();
    return testsupport::RunProcess({"/bin/sh", "-c", script}, env, {.cwd = home_.path(), .timeout = 120s});
  }

  // How often each appliance was sent `method`, and which of those were hung up on.
  // A POST names no appliance in its target: its ID counts as "".
  struct Sent {
    std::map<std::string, int> times;
    std::set<std::string> hung_up;
    std::map<std::string, int> hang_ups_of;  // a resent request may be hung up on again
    std::size_t requests = 0;
    std::size_t hang_ups = 0;
    std::multiset<int> statuses;  // as served, hung up on or not
  };
  Sent SentBy(const std::string& method) {
    Sent sent;
    const json stats = Stats();
    for (const json& rec : stats["records"]) {
      if (rec["method"] != method) continue;
      const std::string id = TargetId(rec["target"]);
      ++sent.times[id];
      ++sent.requests;
      sent.statuses.insert(rec["status"].get<int>());
      if (rec["hung_up"] == true) {
        sent.hung_up.insert(id);
        ++sent.hang_ups_of[id];
        ++sent.hang_ups;
      }
    }
    return sent;
  }

  static std::string Resume(const std::string& err) {
    std::smatch m;
    if (!std::regex_search(err, m, std::regex("resume with --skip (\\d+)\n"))) return "";
    return m[1];
  }
};

// A server that keeps connections alive, serves a request and hangs up
// without the answer: a POST or DELETE is never sent again by anything, its
// line fails saying it may have arrived; a GET is sent again by the retry
// policy only, and only when it has retries left.
TEST_F(FleetFaultsTest, AHungUpRequestIsSentAgainOnlyByTheRetryPolicy) {
  const struct {
    const char* command;
    const char* method;
    const char* retries;
  } rows[] = {
      {"deregister", "DELETE", "0"}, {"deregister", "DELETE", "3"}, {"register", "POST", "0"},
      {"register", "POST", "3"},     {"lookup", "GET", "0"},        {"lookup", "GET", "3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " --retries " + row.retries);
    const bool registers = std::string(row.command) == "register";
    Serve({.hang_up_every = 3}, registers ? 0 : 12);
    std::vector<std::string> ids;
    for (std::size_t i = 1; i <= 12; ++i) ids.push_back(registers ? NewGuid() : sandbox::PreloadGuid(i));
    std::string list;
    for (const auto& id : ids) list += id + "\n";
    home_.Write("ids.txt", list);
    const auto r = Quorctl({"-o", "json", row.command, "--from", "ids.txt", "--parallel", "2", "--retries",
                            row.retries, "--yes", "--failed", "failed.txt"});
    const Sent sent = SentBy(row.method);
    ASSERT_FALSE(sent.hung_up.empty()) << "no request was hung up on";
    const bool resent = std::string(row.method) == "GET" && std::string(row.retries) != "0";

    std::set<std::string> failed;
    for (const json& line : JsonLines(r.out)) {
      ASSERT_FALSE(line.is_discarded()) << r.out;
      if (!line.contains("error")) continue;
      const std::string id = line["args"][0];
      failed.insert(id);
      EXPECT_NE(line["error"]["detail"].get<std::string>().find(kMayHaveArrived), std::string::npos) << line.dump();
      EXPECT_EQ(line["error"]["attempts"], 1) << line.dump();
    }
    if (registers) {
      // Each registration sent once, and made: the hung-up ones too.
      EXPECT_EQ(sent.requests, ids.size());
      EXPECT_EQ(sent.statuses.count(201), ids.size());
    } else {
      for (const auto& id : ids) {
        const int hangups = sent.hang_ups_of.count(id) ? sent.hang_ups_of.at(id) : 0;
        // Sent once, or once more per hang-up when the retry policy may resend.
        EXPECT_EQ(sent.times.count(id) ? sent.times.at(id) : 0, resent ? 1 + hangups : 1) << id;
      }
    }
    if (resent) {
      EXPECT_TRUE(failed.empty()) << r.out;
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.err.find(std::to_string(sent.hang_ups) + " retries"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(failed.size(), sent.hang_ups);
      if (!registers) EXPECT_EQ(failed, sent.hung_up);
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find("12 lines read, " + std::to_string(12 - failed.size()) + " succeeded, " +
                           std::to_string(failed.size()) + " failed"),
                std::string::npos)
          << r.err;
      // The failures are in --failed, as they were read.
      const auto again = TextLines(testsupport::ReadFile(home_.File("failed.txt")));
      EXPECT_EQ(std::set<std::string>(again.begin(), again.end()), failed);
    }
  }
}

// Ctrl-C (or SIGTERM) while every worker waits on a slow pace: nothing more is
// sent. Requests arrive no closer than the pace allows (no burst of released
// workers), each request's line is written, and the printed --skip resumes
// with every appliance deregistered exactly once.
TEST_F(FleetFaultsTest, AStopWhileWorkersWaitOnThePaceSendsNothingMore) {
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    Serve({}, 30);
    home_.Write("ids.txt", PreloadedLines(1, 30));
    const std::int64_t began_us = sandbox::MonotonicMicros();
    // The previous round's output goes first: the wait below must not see it
    // before the background job's redirection has emptied it.
    const auto first = Shell(
        "rm -f out.txt err.txt\n"
        "\"$Q\" -o json deregister --from ids.txt --rate 4 --parallel 8 --yes >out.txt 2>err.txt & pid=$!\n"
        "until [ \"$(grep -c result out.txt 2>/dev/null)\" -ge 2 ] || ! kill -0 $pid 2>/dev/null; do sleep 0.02; "
        "done\n"
        "kill -" + std::string(signal) + " $pid; wait $pid; echo $?\n");
    EXPECT_EQ(first.out, "130\n") << first.err;
    const std::string err = testsupport::ReadFile(home_.File("err.txt"));
    const std::string skip = Resume(err);
    ASSERT_FALSE(skip.empty()) << err;
    const auto written = JsonLines(testsupport::ReadFile(home_.File("out.txt")));
    ASSERT_LT(written.size(), 30u) << "the run ended before the signal";
    EXPECT_EQ(skip, std::to_string(written.size()));

    const json stats = Stats();
    std::vector<std::int64_t> arrivals;
    for (const json& rec : stats["records"]) arrivals.push_back(rec["arrived_us"]);
    EXPECT_EQ(arrivals.size(), written.size()) << "a request whose line was not written";
    // Four a second: request k leaves no earlier than k slots of 250 ms after
    // the run began (a bound from below, which no delay can break); workers
    // released by the stop would all arrive at once, before their slots.
    std::sort(arrivals.begin(), arrivals.end());
    for (std::size_t k = 0; k < arrivals.size(); ++k)
      EXPECT_GE(arrivals[k] - began_us, static_cast<std::int64_t>(k) * 250000) << "request " << k + 1 << " before its slot";

    const auto second = Quorctl({"-o", "json", "deregister", "--from", "ids.txt", "--skip", skip, "--yes"});
    EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
    const Sent sent = SentBy("DELETE");
    EXPECT_EQ(sent.times.size(), 30u);
    for (const auto& [id, times] : sent.times) EXPECT_EQ(times, 1) << id;
  }
}

// Standard output that cannot be written stops the run as an interrupt
// does: at most the lines under way and the window after the first failed
// write are sent, standard error says why and where to resume, exit 1.
TEST_F(FleetFaultsTest, StandardOutputClosedOrFullStopsTheRun) {
  const struct {
    const char* name;
    const char* redirect;  // where standard output goes
    const char* why;
  } rows[] = {
      {"full", ">/dev/full", "No space left on device"},
      {"closed pipe", "| :", "Broken pipe"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Serve({}, 200);
    home_.Write("ids.txt", PreloadedLines(1, 200));
    const auto r = Shell("{ \"$Q\" deregister --from ids.txt --yes 2>err.txt; echo $? >status.txt; } " +
                         std::string(row.redirect) + "\ncat status.txt\n");
    EXPECT_EQ(r.out, "1\n") << r.err;
    const std::string err = testsupport::ReadFile(home_.File("err.txt"));
    EXPECT_NE(err.find(std::string("quorctl: cannot write standard output: ") + row.why + "; resume with --skip "),
              std::string::npos)
        << err;
    // The window (32 lines for 8 workers) and the lines under way bound it.
    const Sent sent = SentBy("DELETE");
    EXPECT_LE(sent.times.size(), 40u);
  }
}

TEST_F(FleetFaultsTest, ASingleCommandWhoseOutputFailsExitsOne) {
  Serve({}, 1);
  const auto r = Shell("\"$Q\" lookup " + sandbox::PreloadGuid(1) + " >/dev/full 2>err.txt; echo $?; cat err.txt\n");
  EXPECT_EQ(r.out, "1\nquorctl: cannot write standard output: No space left on device\n");
}

// Chaos: a few hundred deletions, a tenth of them hung up on, SIGINT
// mid-run, then the printed --skip. Every line's result comes exactly once
// and in order, no appliance is deleted twice, and the two --failed files
// hold exactly the lines that failed.
TEST_F(FleetFaultsTest, HangUpsAnInterruptAndAResumeLoseNothingAndRepeatNothing) {
  constexpr std::size_t kLines = 300;
  Serve({.delay = 20ms, .hang_up_share = 0.1}, kLines);
  home_.Write("ids.txt", PreloadedLines(1, kLines));
  const auto first = Shell(
      "\"$Q\" -o json deregister --from ids.txt --yes --failed failed1.txt >out1.txt 2>err1.txt & pid=$!\n"
      "until [ \"$(wc -l <out1.txt 2>/dev/null)\" -ge 100 ] || ! kill -0 $pid 2>/dev/null; do sleep 0.02; done\n"
      "kill -INT $pid; wait $pid; echo $?\n");
  EXPECT_EQ(first.out, "130\n") << first.err;
  const std::string skip = Resume(testsupport::ReadFile(home_.File("err1.txt")));
  ASSERT_FALSE(skip.empty());
  const auto second =
      Quorctl({"-o", "json", "deregister", "--from", "ids.txt", "--yes", "--skip", skip, "--failed", "failed2.txt"});

  std::vector<json> lines = JsonLines(testsupport::ReadFile(home_.File("out1.txt")));
  EXPECT_EQ(std::to_string(lines.size()), skip);
  for (json& line : JsonLines(second.out)) lines.push_back(std::move(line));
  ASSERT_EQ(lines.size(), kLines);
  std::set<std::string> failed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_FALSE(lines[i].is_discarded());
    EXPECT_EQ(lines[i]["line"], i + 1);
    if (lines[i].contains("error")) failed.insert(lines[i]["args"][0].get<std::string>());
  }
  const Sent sent = SentBy("DELETE");
  EXPECT_EQ(sent.times.size(), kLines);
  for (const auto& [id, times] : sent.times) EXPECT_EQ(times, 1) << id << " deleted twice";
  EXPECT_EQ(failed, sent.hung_up);
  std::set<std::string> in_files;
  for (const char* file : {"failed1.txt", "failed2.txt"}) {
    for (const auto& line : TextLines(testsupport::ReadFile(home_.File(file)))) {
      EXPECT_TRUE(in_files.insert(line).second) << line << " in both files";
    }
  }
  EXPECT_EQ(in_files, failed);
}

}  // namespace
}  // namespace sandboxtest
