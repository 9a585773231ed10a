// A fleet run aimed at production, in-process through the command runner
// with a fake terminal and the stub client: the question before a run that
// takes something away, --dry-run, --max-failures, --failed, and why a failed
// line was not sent again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/context.h"
#include "runtime/http.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/command_table.h"
#include "tests/testsupport/stub_client.h"
#include "tests/testsupport/tempdir.h"

namespace {

using json = nlohmann::json;
using testsupport::commands::ErrorBody;
using testsupport::commands::kAppliance;
using testsupport::commands::kNotFound;

// The n-th appliance UUID (from 1).
std::string Id(int n) {
  // The fixed part is 24 characters and the number is padded to 12, so the text is 36 characters
  // plus the terminating zero and fits in 40. Id(7) ends in "000000000007". The last character is
  // the last decimal digit of n, which the interrupt test relies on to tell odd ids from even
  // ones.
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}
// Path as the stub matches it: the "/alpha" base that the question shows as part of the service's
// address, then the id. A caller may pass more than an id, as with "/acl/ip" appended.
std::string PathOf(const std::string& id) { return "/alpha/appliances/" + id; }
// The id is pasted in unescaped, so it must hold no quotes or backslashes. The created time and
// the status are fixed here, and the dry-run tests expect these same two values back in text and
// in JSON.
std::string ApplianceBody(const std::string& id) {
  return R"({"data":{"attributes":{"created":"2026-12-01T10:00:00Z","status":"enabled"},"id":")" + id +
         R"(","type":"appliance"}})";
}

// The operator at the terminal: one answer typed (or none: the end of input),
// or Ctrl-C.
struct Operator {
  // No value and an empty string are different cases: no value is the end of input, an empty
  // string is Enter pressed on an empty line.
  std::optional<std::string> answer;
  // Takes precedence over `answer`, since ReadLine tests it first.
  bool interrupt = false;
  // Counts reads, not writes, so 0 means that no answer was waited for.
  int asked = 0;
  // Gathers everything written to the terminal in order, including a line end written after the
  // read.
  std::string shown;
};

// Holds the Operator through a shared pointer because the command owns the terminal and may
// destroy it before the test looks at what was shown and asked.
class FakeTerminal : public cmd::Terminal {
 public:
  explicit FakeTerminal(std::shared_ptr<Operator> op) : op_(std::move(op)) {}
  void Write(std::string_view text) override { op_->shown += text; }
  // Hands over the answer exactly as set, so a trailing CR or blank reaches the command. On an
  // interrupt or the end of input `line` is left as it was. The read is counted before either of
  // these returns, so a refusal for want of an answer still counts as one question.
  Read ReadLine(std::string& line, support::Stop&) override {
    ++op_->asked;
    if (op_->interrupt) return Read::kInterrupted;
    if (!op_->answer) return Read::kEnd;
    line = *op_->answer;
    return Read::kLine;
  }

 private:
  std::shared_ptr<Operator> op_;
};

// Splits at line feeds and drops them. Text that ends in a line feed gives no extra empty entry, a
// last line without one is kept, and empty text gives no entries. A comparison of the result
// therefore says nothing about whether the final line feed was there.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}


// A service that answers every request with `answer`, however many arrive,
// and counts them: for runs whose length is the point of the test.
class CountingService : public runtime::HTTPClient {
 public:
  using Answer = std::function<support::Result<runtime::HttpResponse>(const runtime::HttpRequest&, int)>;
  // With several lines in flight the function may be called from more than one thread at once, and
  // nothing here serialises those calls; an answer that keeps state must guard it itself.
  explicit CountingService(Answer answer) : answer_(std::move(answer)) {}
  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest& request) override {
    // The incremented value is kept in a local, so each request gets its own number from 1 on.
    // Reading count_ again afterwards could give two concurrent requests the same number.
    const int n = ++count_;
    return answer_(request, n);
  }
  // Includes requests still being answered, because the count goes up before the answer is made.
  // The tests read it after Quorctl has returned.
  int count() const { return count_.load(); }

 private:
  Answer answer_;
  std::atomic<int> count_{0};
};

// The same 404 that tests elsewhere register with Serve, built by hand because CountingService has
// no list of registered answers to draw on.
runtime::HttpResponse NotFoundAnswer() {
  runtime::HttpResponse response;
  response.status_code = 404;
  response.headers = {{"Content-Type", "application/vnd.api+json"}};
  response.body = kNotFound;
  return response;
}

// Fixture for one simulated command line per Quorctl call. A test that replaces `stub` must assign
// `http` again as well: `http` holds its own pointer and would otherwise go on sending to the old
// stub.
class FleetSafety : public cmdtest::CmdTest {
 protected:
  void SetUp() override {
    WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
    // What a text-mode run prints first on standard output. It is kept whole, line end included,
    // so that a run that prints nothing else can be compared with it directly.
    config_line = "Using config file: " + home.File(".quorctl.yaml") + "\n";
    stub = std::make_shared<testsupport::StubClient>();
    http = stub;
    // A terminal by default; a test takes it away by resetting `op`.
    op = std::make_shared<Operator>();
    // Captures `this` and reads `op` when it is called, so an Operator that a test replaces or
    // resets after SetUp takes effect. The inner function copies the pointer instead, which keeps
    // that Operator alive for as long as the context can open a terminal. With `op` null,
    // open_terminal is left as the context had it.
    adjust = [this](cmd::Context& ctx) {
      if (!op) return;
      ctx.open_terminal = [o = op]() -> std::unique_ptr<cmd::Terminal> { return std::make_unique<FakeTerminal>(o); };
    };
  }

  // Every request for `id` by `method` answered once with `status` and `body`.
  void Serve(const std::string& method, const std::string& id, int status, const std::string& body) {
    // One call stands for one answer; a test that expects a second request for the same path
    // registers a second answer. The label passed last is the method and the id.
    stub->Register(testsupport::MatchRequest(method, PathOf(id)),
                   testsupport::Reply(status, {{"Content-Type", "application/vnd.api+json"}}, body), method + " " + id);
  }

  // Keeps the order in which the stub lists the requests, so comparing the result checks number,
  // kind and order at once.
  std::vector<std::string> Methods() const {
    std::vector<std::string> out;
    for (const auto& r : stub->Requests()) out.push_back(r.method);
    return out;
  }

  // Cuts from the first "quorctl: " to the end of the error output and drops what stands before
  // it. As the tail is kept whole, comparing it for equality also shows that nothing follows the
  // summary. Gives an empty string if there is no such text.
  std::string Summary(const cmdtest::Outcome& r) const {
    const std::size_t at = r.err.find("quorctl: ");
    return at == std::string::npos ? "" : r.err.substr(at);
  }

  std::string config_line;
  std::shared_ptr<testsupport::StubClient> stub;
  std::shared_ptr<Operator> op;
};

// ---- The question

TEST_F(FleetSafety, TheQuestionNamesTheCountTheProfileAndTheService) {
  // One comment line, then 1,205 ids each followed by a blank line: 2,411 lines of input. --skip 3
  // passes over the comment, Id(1) and the blank line after it, which takes just one appliance
  // away from the count.
  std::string list = "# old appliances\n";
  for (int i = 1; i <= 1205; ++i) list += Id(i) + "\n\n";
  work.Write("old.txt", list);
  op->answer = "no";
  const auto r = Quorctl({"deregister", "--from", "old.txt", "--skip", "3"});
  // Skipped, blank and comment lines are not counted: 1,205 less the one skipped.
  EXPECT_EQ(op->shown, "About to deregister the appliances on 1,204 lines of old.txt through profile \"development\" "
                       "(https://api.example.com/alpha). Type \"deregister\" to go on: ");
  // A declined run ends with 1; the tests for usage errors expect 255.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quorctl: not confirmed: the answer was not \"deregister\"; nothing was sent\n");
  // Nothing about any line may appear on standard output, since the run ends before the first of
  // them.
  EXPECT_EQ(r.out, config_line);
  EXPECT_TRUE(stub->Requests().empty());
}

// The answer has to match the command's name exactly, apart from a CR at the end. Case, a trailing
// blank and a plain "yes" all count as a refusal, and the message tells a wrong answer from no
// answer and from an interrupt.
TEST_F(FleetSafety, OnlyTheCommandsNameGoesOn) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    bool interrupt;
    std::string refusal;  // empty: the run goes on
  } cases[] = {
      {"the name", "disable", false, ""},
      {"the name before a CR", "disable\r", false, ""},
      {"yes", "yes", false, "the answer was not \"disable\""},
      {"upper case", "DISABLE", false, "the answer was not \"disable\""},
      {"a blank after it", "disable ", false, "the answer was not \"disable\""},
      {"an empty line", "", false, "the answer was not \"disable\""},
      {"the end of input", std::nullopt, false, "no answer"},
      {"Ctrl-C", std::nullopt, true, "interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own stub and Operator, so that requests, the number of questions and the
    // text shown do not carry over from the case before.
    stub = std::make_shared<testsupport::StubClient>();
    http = stub;
    op = std::make_shared<Operator>();
    op->answer = c.answer;
    op->interrupt = c.interrupt;
    // Only the cases that go on have an answer waiting; the others must send nothing.
    if (c.refusal.empty()) Serve("PATCH", Id(1), 200, ApplianceBody(Id(1)));
    // The list comes from standard input; the answer from the terminal.
    const auto r = Quorctl({"disable", "--from", "-"}, Id(1) + "\n");
    // A wrong answer is final: the question is not put a second time.
    EXPECT_EQ(op->asked, 1);
    // For standard input the question gives no number of lines, unlike the one for a file, which
    // says "1,204 lines of old.txt".
    const std::string question = "About to disable the appliances on the lines of standard input through profile "
                                 "\"development\" (https://api.example.com/alpha). Type \"disable\" to go on: ";
    // After the end of input or Ctrl-C the terminal's line is ended.
    EXPECT_EQ(op->shown, question + (c.answer ? "" : "\n"));
    if (c.refusal.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Methods(), std::vector<std::string>{"PATCH"});
    } else {
      EXPECT_EQ(r.status, 1);
      // The whole error output is compared, so a refused run may add no usage text and no summary.
      EXPECT_EQ(r.err, "quorctl: not confirmed: " + c.refusal + "; nothing was sent\n");
      EXPECT_TRUE(stub->Requests().empty());
    }
    stub->Verify();
  }
}

// For each of these commands the question has its own wording of the action, while the word to
// type is the command's name as given on the command line.
TEST_F(FleetSafety, EachCommandThatTakesSomethingAwayAsks) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
    std::string action;
  } cases[] = {
      {{"deregister"}, Id(1), "deregister the appliances"},
      {{"resetauth"}, Id(1), "reset the auth tokens of the appliances"},
      {{"disable"}, Id(1), "disable the appliances"},
      {{"enableacl"}, Id(1), "enable the ACL of the appliances"},
      {{"disableacl"}, Id(1), "disable the ACL of the appliances"},
      {{"updatenetworkacl"}, Id(1) + " 10.0.0.0/8", "replace the network ACL of the appliances"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // No answer is set, so the read meets the end of input. That is why the run ends with 1 and
    // the text shown ends with a line end after the question.
    op = std::make_shared<Operator>();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--from", "-"});
    const auto r = Quorctl(args, c.line + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(op->shown, "About to " + c.action + " on the lines of standard input through profile \"development\" "
                         "(https://api.example.com/alpha). Type \"" + c.args[0] + "\" to go on: \n");
    EXPECT_TRUE(stub->Requests().empty());

    // With no terminal the run is refused, and --yes needs none.
    op.reset();
    // With `op` null the fixture installs no fake terminal. The same arguments and input now give
    // a usage error, 255, instead of an unconfirmed run.
    const auto refused = Quorctl(args, c.line + "\n");
    EXPECT_EQ(refused.status, 255);
    // Only the first line is compared, because more text may follow the error.
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
              "Error: " + c.args[0] +
                  " --from asks before it changes anything, and there is no terminal to ask on: give --yes to go on "
                  "without asking");
    EXPECT_TRUE(stub->Requests().empty());
  }
}

TEST_F(FleetSafety, YesAndTheOtherCommandsNeverAsk) {
  // If any of these runs did ask, this answer would decline it and the run would not end with 0;
  // the count of questions further down checks the same from the terminal's side.
  op->answer = "no";
  Serve("DELETE", Id(1), 200, "");
  EXPECT_EQ(Quorctl({"deregister", "--from", "-", "--yes"}, Id(1) + "\n").status, 0);
  Serve("GET", Id(1), 200, ApplianceBody(Id(1)));
  EXPECT_EQ(Quorctl({"lookup", "--from", "-"}, Id(1) + "\n").status, 0);
  Serve("PATCH", Id(1), 200, ApplianceBody(Id(1)));
  EXPECT_EQ(Quorctl({"enable", "--from", "-"}, Id(1) + "\n").status, 0);
  // A single command, and a dry run, never ask either.
  Serve("DELETE", Id(2), 200, "");
  EXPECT_EQ(Quorctl({"deregister", Id(2)}).status, 0);
  Serve("GET", Id(3), 200, ApplianceBody(Id(3)));
  EXPECT_EQ(Quorctl({"deregister", "--from", "-", "--dry-run"}, Id(3) + "\n").status, 0);
  EXPECT_EQ(op->asked, 0);
  // The runs follow one another, so the order is fixed. The last entry is the deregister dry run,
  // which looks the appliance up with GET and sends no DELETE.
  EXPECT_EQ(Methods(), (std::vector<std::string>{"DELETE", "GET", "PATCH", "DELETE", "GET"}));
  // --yes on a single command is a usage error like every fleet flag.
  const auto single = Quorctl({"deregister", Id(2), "--yes"});
  EXPECT_EQ(single.status, 255);
  // 25 is the length of the expected text; what follows it in the message is not compared.
  EXPECT_EQ(single.err.substr(0, 25), "Error: --yes needs --from");
}

// ---- --dry-run

TEST_F(FleetSafety, ADryRunSendsOnlyLookupsAndSaysWhatEachLineWouldMeet) {
  const std::string a = Id(1), b = Id(2);
  struct Case {
    std::string command;
    std::string extra;  // the line's further argument
  } cases[] = {
      {"deregister", ""}, {"disable", ""},    {"enable", ""},
      {"resetauth", ""},  {"enableacl", ""},  {"disableacl", ""},
      {"updatenetworkacl", " 10.0.0.0/8"},    {"lookup", ""},
      {"passphrase", " pp"}, {"register", ""},
  };
  // The same two lookups serve all ten commands. Register reads their result the other way round:
  // an appliance that is found makes the line fail, and a 404 means that it could be registered.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    stub = std::make_shared<testsupport::StubClient>();
    http = stub;
    Serve("GET", a, 200, ApplianceBody(a));
    Serve("GET", b, 404, kNotFound);
    const auto r = Quorctl({c.command, "--from", "-", "--dry-run"},
                           a + c.extra + "\n" + b + c.extra + "\nnope" + c.extra + "\n");
    // Three lines but two requests: "nope" fails its own check before anything is sent.
    EXPECT_EQ(Methods(), (std::vector<std::string>{"GET", "GET"}));
    // Every lookup sends the admin token, whatever the command's own.
    for (const auto& sent : stub->Requests())
      EXPECT_EQ(runtime::FindHeader(sent.headers, "X-Auth-Token"), "admin-secret");
    // The line's own check, with the command's own text.
    const std::string invalid = c.command == "register" ? "Unable to parse supplied UUID 'nope': invalid UUID format"
                                                        : "Unable to parse appliance UUID, received 'nope'";
    // What each appliance would meet; for register the one that exists is the failure.
    const std::string found = "registered 2026-12-01T10:00:00Z, enabled";
    const bool reg = c.command == "register";
    const std::string first = reg ? "line 1: register " + a + ": would fail: already " + found
                                  : "line 1: would " + c.command + " " + a + ": " + found;
    const std::string second = reg ? "line 2: would register " + b + ": not registered yet"
                                   : "line 2: " + c.command + " " + b + ": would fail: appliance not found (404)";
    // The config line loses its line end here because Lines drops line ends. The results are
    // expected in the order of the input lines.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{config_line.substr(0, config_line.size() - 1), first, second,
                                                      "line 3: would fail: invalid line: " + invalid}));
    EXPECT_EQ(Summary(r), "quorctl: dry run: 3 lines checked, 1 would be sent, 2 would fail\n");
    // A dry run that finds a line that would fail ends with 1, so a script can test the list
    // before the real run.
    EXPECT_EQ(r.status, 1);
    stub->Verify();
  }
  // Every line would be sent: exit status 0.
  stub = std::make_shared<testsupport::StubClient>();
  http = stub;
  Serve("GET", a, 200, ApplianceBody(a));
  const auto ok = Quorctl({"deregister", "--from", "-", "--dry-run"}, a + "\n");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(Summary(ok), "quorctl: dry run: 1 lines checked, 1 would be sent, 0 would fail\n");
}

TEST_F(FleetSafety, ADryRunInJsonPrintsWhatItFoundOrTheUsualError) {
  const std::string a = Id(1), b = Id(2);
  Serve("GET", a, 200, ApplianceBody(a));
  Serve("GET", b, 503, ErrorBody(503, "Busy", "Later"));
  // --retries 0 makes the single registered 503 final, hence "attempts" 1 and the reason "no
  // retries left" below.
  const auto r = Quorctl({"-o", "json", "deregister", "--from", "-", "--dry-run", "--retries", "0"}, a + "\n" + b + "\n");
  std::vector<json> lines;
  // json::parse throws on text that is not JSON, so this also shows that with -o json the config
  // line does not reach standard output.
  for (const std::string& l : Lines(r.out)) lines.push_back(json::parse(l));
  // Parsed values are compared, so the order of members within an object does not matter. A line
  // that was found has "dry_run" and no "error"; a failed lookup has "error" and no "dry_run".
  EXPECT_EQ(lines, (std::vector<json>{
                       {{"line", 1},
                        {"args", {a}},
                        {"dry_run", {{"appliance", {{"id", a}, {"created", "2026-12-01T10:00:00Z"}, {"status", "enabled"}}}}}},
                       {{"line", 2},
                        {"args", {b}},
                        {"error",
                         {{"status", 503},
                          {"title", "Busy"},
                          {"detail", "Later"},
                          {"attempts", 1},
                          {"retried", false},
                          {"reason", "no retries left"}}}},
                   }));
  EXPECT_EQ(r.status, 1);
}

// ---- --max-failures

TEST_F(FleetSafety, TheFailureBudgetStopsNewLinesAndNamesTheSkip) {
  struct Case {
    const char* name;
    // Passed as typed to --max-failures; an empty string leaves the flag out altogether.
    std::string budget;
    int lines;
    std::vector<int> failing;  // line numbers that fail; the rest succeed
    int stopped_at;            // the last line run; 0: runs to the end
  } cases[] = {
      {"a count: more than 2 failed", "2", 10, {2, 4, 5, 6, 7, 8}, 5},
      {"0 stops at the first failure", "0", 10, {3, 4}, 3},
      {"no budget: never stops", "", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
      // 100% of the first five fail, but a share counts from 20 lines on: the
      // stop comes when 17 of 41 (more than 40%) have failed, not at 16 of 40.
      {"a percentage, judged from 20 lines on", "40%", 60,
       {1, 2, 3, 4, 5, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub = std::make_shared<testsupport::StubClient>();
    http = stub;
    std::string list;
    // Without a stop the run reaches the end of the list, so the last line run is the last line
    // there is.
    const int last = c.stopped_at ? c.stopped_at : c.lines;
    int failed = 0;
    for (int i = 1; i <= c.lines; ++i) {
      list += Id(i) + "\n";
      // Lines past the stop are in the input but get no answer registered, and the failures
      // planned for them do not enter `failed`.
      if (i > last) continue;
      const bool fails = std::find(c.failing.begin(), c.failing.end(), i) != c.failing.end();
      failed += fails;
      Serve("GET", Id(i), fails ? 404 : 200, fails ? kNotFound : ApplianceBody(Id(i)));
    }
    // One line at a time makes the stop exact: the result of a line is known before the next one
    // starts. With more in flight, lines beyond the deciding failure could already be under way.
    std::vector<std::string> args = {"-o", "json", "lookup", "--from", "-", "--parallel", "1"};
    if (!c.budget.empty()) args.insert(args.end(), {"--max-failures", c.budget});
    const auto r = Quorctl(args, list);
    EXPECT_EQ(r.status, 1);
    // One request per line run: neither the 200 nor the 404 leads to a second attempt.
    EXPECT_EQ(stub->Requests().size(), static_cast<std::size_t>(last));
    EXPECT_EQ(Lines(r.out).size(), static_cast<std::size_t>(last));
    const std::string stopped = "quorctl: stopped after " + std::to_string(failed) + " failed lines; resume with --skip " +
                                std::to_string(last) + "\n";
    // Compares two truths, so it demands the message in the rows that stop and its absence in the
    // row without a budget.
    EXPECT_EQ(r.err.find(stopped) != std::string::npos, c.stopped_at != 0) << r.err;
    stub->Verify();
  }
}

TEST_F(FleetSafety, LinesUnderWayFinishAfterTheBudgetIsSpent) {
  // Every line fails; four run at once. No line starts after the third
  // failure, so at most 2 + 4 are sent, and each one sent is written.
  std::string list;
  for (int i = 1; i <= 100; ++i) list += Id(i) + "\n";
  // How many lines get sent depends on timing here, so the service has to answer any number of
  // them; a fixed list of registered answers would not do.
  auto service = std::make_shared<CountingService>(
      [](const runtime::HttpRequest&, int) -> support::Result<runtime::HttpResponse> { return NotFoundAnswer(); });
  http = service;
  const auto r = Quorctl({"-o", "json", "lookup", "--from", "-", "--parallel", "4", "--max-failures", "2"}, list);
  EXPECT_EQ(r.status, 1);
  const std::size_t sent = static_cast<std::size_t>(service->count());
  // The budget of 2 is exceeded by the third failure at the earliest, so fewer than three requests
  // would mean a stop that came too soon.
  EXPECT_GE(sent, 3u);
  EXPECT_LE(sent, 6u);
  const auto written = Lines(r.out);
  ASSERT_EQ(written.size(), sent);
  // As many lines are written as were sent, and the last has that same number, so the lines sent
  // were the first ones of the list with no gap. This is what makes it right to resume by a plain
  // count.
  EXPECT_EQ(json::parse(written.back())["line"], static_cast<int>(sent));
  // Since every line fails, the number of failed lines and the number to skip are the same. Lines
  // that finished after the budget was spent are included in both.
  EXPECT_NE(r.err.find("quorctl: stopped after " + std::to_string(sent) + " failed lines; resume with --skip " +
                       std::to_string(sent) + "\n"),
            std::string::npos)
      << r.err;
}

TEST_F(FleetSafety, BadBudgetsAreUsageErrors) {
  // Covers no number, a negative and a fractional one, a sign without a number, a share over 100%,
  // and blanks inside or before the value.
  for (const std::string bad : {"x", "-1", "1.5", "%", "101%", "5 %", " 5"}) {
    SCOPED_TRACE(bad);
    // Joined with "=" so that a value beginning with a dash, such as "-1", cannot be taken for a
    // flag of its own.
    const auto r = Quorctl({"lookup", "--from", "-", "--max-failures=" + bad}, Id(1) + "\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "Error: invalid argument \"" + bad +
                  "\" for \"--max-failures\" flag: expected a number of lines or a percentage from 0% to 100%");
  }
  EXPECT_TRUE(stub->Requests().empty());
}

// ---- --failed

TEST_F(FleetSafety, TheFailedFileHoldsEachFailedLineAsItWasRead) {
  const std::string a = Id(1), b = Id(2), c = Id(3), d = Id(4);
  // Serve builds the path from its second argument, so the id with "/acl/ip" gives the ACL's path.
  // Nothing is registered for c: its line has no network and fails before a request is made.
  Serve("PUT", a + "/acl/ip", 200, testsupport::commands::Whitelist(R"(["10.0.0.0/8"])"));
  Serve("PUT", b + "/acl/ip", 404, kNotFound);
  Serve("PUT", d + "/acl/ip", 400, ErrorBody(400, "Bad Request", "Not a CIDR block"));
  // CRLF, a tab, blanks kept as they were; comments and blank lines never fail.
  const std::string list = "# list\r\n" + a + " 10.0.0.0/8\r\n" + b + "\t10.1.0.0/16 \r\n\n" + c + "\n" + d +
                           "  nonsense";
  // Written with CRLF on some lines, LF on others and no line end on the last, so that the
  // expected file shows what is kept and what is made uniform.
  work.Write("acl.txt", list);
  const auto r = Quorctl({"updatenetworkacl", "--from", "acl.txt", "--yes", "--failed", "failed.txt"});
  EXPECT_EQ(r.status, 1);
  // The CR is dropped, the tab and the trailing blank stay, and the last line gains the line end
  // it lacked. Line a succeeded and is not there.
  EXPECT_EQ(testsupport::ReadFile(work.File("failed.txt")), b + "\t10.1.0.0/16 \n" + c + "\n" + d + "  nonsense\n");
  struct stat st {};
  ASSERT_EQ(stat(work.File("failed.txt").c_str(), &st), 0);
  // The mask leaves the permission bits alone: the owner may read and write the file, nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Run again from it: exactly the failures, and a file that was there is emptied first.
  stub = std::make_shared<testsupport::StubClient>();
  http = stub;
  // This time b succeeds, so the new file must be down to c and d.
  Serve("PUT", b + "/acl/ip", 200, testsupport::commands::Whitelist(R"(["10.1.0.0/16"])"));
  Serve("PUT", d + "/acl/ip", 400, ErrorBody(400, "Bad Request", "Not a CIDR block"));
  // 201 bytes against the 84 the run writes. Were the old content not cut off, a row of x would
  // remain after the second line.
  work.Write("again.txt", std::string(200, 'x') + "\n");  // longer than what the run writes
  const auto again = Quorctl({"updatenetworkacl", "--from", "failed.txt", "--yes", "--failed", "again.txt"});
  // b and d are sent; c again fails its own check without a request.
  EXPECT_EQ(stub->Requests().size(), 2u);
  EXPECT_EQ(testsupport::ReadFile(work.File("again.txt")), c + "\n" + d + "  nonsense\n");
  stub->Verify();
}

// A whitelist line longer than a line may be is refused whole: --failed gets a
// comment naming it, never its first 64 KiB as a line that would run, so a
// run from that file sends nothing.
TEST_F(FleetSafety, AnOverlongLineReachesTheFailedFileAsAComment) {
  std::string line = Id(1);
  for (int i = 0; line.size() <= 70 * 1024; ++i) line += " 10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + "/32";
  work.Write("acl.txt", line + "\n");
  const auto r = Quorctl({"updatenetworkacl", "--from", "acl.txt", "--yes", "--failed", "failed.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(stub->Requests().empty());
  EXPECT_EQ(testsupport::ReadFile(work.File("failed.txt")), "# line 1 was not run: Line longer than 65536 bytes.\n");
  const auto again = Quorctl({"updatenetworkacl", "--from", "failed.txt", "--yes"});
  // The file holds a comment and nothing else, so the second run has no line to run and none that
  // fails, and ends with 0.
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(stub->Requests().empty()) << "a cut line was run";
  EXPECT_NE(again.err.find("0 lines read"), std::string::npos) << again.err;
}

TEST_F(FleetSafety, TheFailedFileAfterAStopAndAfterAnInterrupt) {
  std::string list;
  for (int i = 1; i <= 10; ++i) list += Id(i) + "\n";
  for (int i = 1; i <= 3; ++i) Serve("GET", Id(i), i == 2 ? 200 : 404, i == 2 ? ApplianceBody(Id(2)) : kNotFound);
  const auto stopped = Quorctl({"lookup", "--from", "-", "--parallel", "1", "--max-failures", "1", "--failed", "f.txt"}, list);
  EXPECT_EQ(testsupport::ReadFile(work.File("f.txt")), Id(1) + "\n" + Id(3) + "\n");
  EXPECT_NE(stopped.err.find("resume with --skip 3\n"), std::string::npos) << stopped.err;

  // Interrupted while line 3 is under way: every line started is written, the
  // run resumes after the last of them, and FILE holds the failed ones among
  // them (the odd lines), whenever the run noticed.
  list.clear();
  for (int i = 1; i <= 100; ++i) list += Id(i) + "\n";
  auto interrupts = std::make_shared<cmd::RaisedInterrupts>();
  // Replaces the fixture's function, so this run has no fake terminal; lookup does not ask and
  // needs none.
  adjust = [interrupts](cmd::Context& ctx) { ctx.interrupts = interrupts; };
  auto service = std::make_shared<CountingService>(
      [interrupts](const runtime::HttpRequest& request, int n) -> support::Result<runtime::HttpResponse> {
        // With one line at a time and no answer that is sent again, the number of the request is
        // also the number of the line.
        if (n == 3) {
          interrupts->Raise();
          // Time for the run to notice before this line ends; it may take longer.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const bool odd = (request.url.back() - '0') % 2 == 1;
        if (odd) return NotFoundAnswer();
        runtime::HttpResponse ok;
        ok.status_code = 200;
        ok.headers = {{"Content-Type", "application/vnd.api+json"}};
        // A UUID in text form is 36 characters, so this takes the id back out of the end of the
        // URL.
        ok.body = ApplianceBody(request.url.substr(request.url.size() - 36));
        return ok;
      });
  http = service;
  const auto interrupted = Quorctl({"lookup", "--from", "-", "--parallel", "1", "--failed", "f.txt"}, list);
  // 130 is the shell's usual status for a command ended by Ctrl-C: 128 plus 2, the number of
  // SIGINT.
  EXPECT_EQ(interrupted.status, 130);
  const int sent = service->count();
  // The interrupt is raised inside request 3, so at least three were sent. More are allowed,
  // because the run may start another line before it notices.
  ASSERT_GE(sent, 3);
  EXPECT_NE(interrupted.err.find("quorctl: interrupted; resume with --skip " + std::to_string(sent) + "\n"),
            std::string::npos)
      << interrupted.err;
  std::string expected;
  for (int i = 1; i <= sent; i += 2) expected += Id(i) + "\n";
  EXPECT_EQ(testsupport::ReadFile(work.File("f.txt")), expected);
}

TEST_F(FleetSafety, TheFailedFileMayNotBeTheListAndMustBeWritable) {
  const std::string list = Id(1) + "\n";
  work.Write("ids.txt", list);
  // A hard link has another name but is the same file, and a symbolic link leads to it. Comparing
  // the two paths as text would miss both, and writing to either would destroy the list being
  // read.
  ASSERT_EQ(link(work.File("ids.txt").c_str(), work.File("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink(work.File("ids.txt").c_str(), work.File("soft.txt").c_str()), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"the same name", {"--from", "ids.txt", "--failed", "ids.txt"}, "cannot write --failed file \"ids.txt\": it is the --from file"},
      {"the same file by another path", {"--from", "ids.txt", "--failed", work.File("ids.txt")},
       "cannot write --failed file \"" + work.File("ids.txt") + "\": it is the --from file"},
      {"a hard link to it", {"--from", "ids.txt", "--failed", "hard.txt"}, "cannot write --failed file \"hard.txt\": it is the --from file"},
      {"a symbolic link to it", {"--from", "ids.txt", "--failed", "soft.txt"}, "cannot write --failed file \"soft.txt\": it is the --from file"},
      {"a folder", {"--from", "ids.txt", "--failed", "."}, "cannot write --failed file \".\": Is a directory"},
      {"in no folder", {"--from", "ids.txt", "--failed", "none/f.txt"},
       "cannot write --failed file \"none/f.txt\": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // --yes keeps the question out of the way, so that the refusal can come only from the check of
    // the file.
    std::vector<std::string> args = {"disable", "--yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Quorctl(args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: " + c.error);
    // The list is read back after each case: refusing is not enough if the file was emptied while
    // it was being opened.
    EXPECT_EQ(testsupport::ReadFile(work.File("ids.txt")), list);
  }
  // Standard input read from the file itself.
  const int fd = open(work.File("ids.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Makes the list itself the command's standard input. There is no --from name to compare with
  // here, so the match has to be found from the open descriptor.
  adjust = [fd](cmd::Context& ctx) { ctx.stdin_fd = fd; };
  const auto r = Quorctl({"disable", "--yes", "--from", "-", "--failed", "ids.txt"});
  // Closed only after the run, which reads from this descriptor.
  close(fd);
  EXPECT_EQ(r.status, 255);
  // The message differs from the one for a named list because --from was "-".
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: cannot write --failed file \"ids.txt\": it is the file on standard input");
  EXPECT_EQ(testsupport::ReadFile(work.File("ids.txt")), list);
  EXPECT_TRUE(stub->Requests().empty());
}

// A declined run leaves a --failed file as it was.
TEST_F(FleetSafety, ADeclinedRunLeavesTheFailedFileAlone) {
  // The file may be emptied only once the run is confirmed; if that came before the question, this
  // text would be gone after the "no".
  work.Write("f.txt", "kept\n");
  op->answer = "no";
  const auto r = Quorctl({"deregister", "--from", "-", "--failed", "f.txt"}, Id(1) + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testsupport::ReadFile(work.File("f.txt")), "kept\n");
}

// ---- Why a line was not sent again

TEST_F(FleetSafety, AJsonErrorSaysWhyItWasNotRetried) {
  const std::string a = Id(1);
  const auto busy = testsupport::Reply(503, {{"Content-Type", "application/vnd.api+json"}}, ErrorBody(503, "Busy", "Later"));
  struct Case {
    std::vector<std::string> args;
    std::string method;
    std::string path;
    // How many times the request is answered with 503, which is also the number of attempts the
    // error must report.
    int answers;
    json extra;  // members after "attempts"
  } cases[] = {
      {{"register"}, "POST", "/alpha/appliances", 1, {{"retried", false}, {"reason", "POST is never sent twice"}}},
      {{"deregister", "--yes"}, "DELETE", PathOf(a), 1, {{"retried", false}, {"reason", "DELETE is never sent twice"}}},
      {{"lookup", "--retries", "0"}, "GET", PathOf(a), 1, {{"retried", false}, {"reason", "no retries left"}}},
      {{"lookup", "--retries", "1"}, "GET", PathOf(a), 2, {{"retried", false}, {"reason", "no retries left"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.answers));
    stub = std::make_shared<testsupport::StubClient>();
    http = stub;
    // Registers the same answer once for each attempt expected. For lookup with --retries 1 that
    // is two: the first request and its one repeat.
    for (int i = 0; i < c.answers; ++i) stub->Register(testsupport::MatchRequest(c.method, c.path), busy, c.method);
    std::vector<std::string> args = {"-o", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--from", "-"});
    const auto r = Quorctl(args, a + "\n");
    // "retried" is false even in the row with two attempts: it goes with the reason why no further
    // attempt followed, and "attempts" tells how often the request was sent.
    json error = {{"status", 503}, {"title", "Busy"}, {"detail", "Later"}, {"attempts", c.answers}};
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) error[it.key()] = it.value();
    // An assertion that ends the test, because the next line reads the first entry and there must
    // be one.
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    EXPECT_EQ(json::parse(Lines(r.out)[0])["error"], error);
    stub->Verify();
  }
  // A failure that is never retried says nothing of it.
  stub = std::make_shared<testsupport::StubClient>();
  http = stub;
  Serve("GET", a, 404, kNotFound);
  const auto r = Quorctl({"-o", "json", "lookup", "--from", "-"}, a + "\n");
  // Compared whole, so a "retried" or "reason" member would make it fail. A 404 has neither.
  EXPECT_EQ(json::parse(Lines(r.out)[0])["error"],
            json({{"status", 404}, {"title", "Not Found"}, {"detail", "No such appliance"}, {"attempts", 1}}));
}

// A register dry run says "would register" only for an appliance the service
// does not know (404); any other failure of the lookup is a line the run would
// fail.
TEST_F(FleetSafety, ARegisterDryRunWouldRegisterOnlyOnA404) {
  const std::string a = Id(1);
  const struct {
    const char* name;
    testsupport::Responder answer;
    // False for 401, 500 and a broken connection: none of them says whether the appliance exists.
    bool would_register;
  } rows[] = {
      {"404", testsupport::Reply(404, {{"Content-Type", "application/vnd.api+json"}}, kNotFound), true},
      {"401", testsupport::Reply(401, {{"Content-Type", "application/vnd.api+json"}}, ErrorBody(401, "Unauthorized", "no")),
       false},
      {"500", testsupport::Reply(500, {{"Content-Type", "application/vnd.api+json"}}, ErrorBody(500, "Oops", "down")),
       false},
      {"no answer", testsupport::ReplyError("connection refused"), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    stub = std::make_shared<testsupport::StubClient>();
    http = stub;
    stub->Register(testsupport::MatchRequest("GET", PathOf(a)), row.answer, row.name);
    // With no retries, the one registered answer settles the line even for the 500 and the refused
    // connection.
    const auto r = Quorctl({"register", "--from", "-", "--dry-run", "--retries", "0"}, a + "\n");
    EXPECT_EQ(r.status, row.would_register ? 0 : 1);
    // The two checks go together: the output has either "would register" or "would fail", and the
    // other must be absent.
    EXPECT_EQ(r.out.find("line 1: would register " + a) != std::string::npos, row.would_register) << r.out;
    EXPECT_EQ(r.out.find("would fail") != std::string::npos, !row.would_register) << r.out;
  }
}

// A line whose command returns its error (register in text mode) is a failed
// line like any other: counted, in --failed, exit status 1.
TEST_F(FleetSafety, ALineWhoseCommandReturnsAnErrorFails) {
  const std::string a = Id(1), b = Id(2);
  stub->Register(testsupport::MatchRequest("POST", "/alpha/appliances"),
                 testsupport::Reply(409, {{"Content-Type", "application/vnd.api+json"}},
                                    ErrorBody(409, "Conflict", "Already registered")),
                 "POST " + a);
  stub->Register(testsupport::MatchRequest("POST", "/alpha/appliances"),
                 testsupport::Reply(201, {{"Content-Type", "application/vnd.api+json"}}, ApplianceBody(b)), "POST " + b);
  const auto r = Quorctl({"register", "--from", "-", "--parallel", "1", "--failed", "failed.txt"}, a + "\n" + b + "\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("2 lines read, 1 succeeded, 1 failed"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::ReadFile(work.File("failed.txt")), a + "\n");
}

// --failed that cannot be written fails the run (exit status 1) and says so.
TEST_F(FleetSafety, AFailedFileThatCannotBeWrittenFailsTheRun) {
  const std::string a = Id(1);
  Serve("GET", a, 404, kNotFound);
  // On Linux /dev/full can be opened, but writes to it fail for lack of space. The error thus
  // comes from writing, not from the check at the start, and it needs a failed line, which the 404
  // supplies, to have something to write.
  const auto r = Quorctl({"lookup", "--from", "-", "--failed", "/dev/full"}, a + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quorctl: writing --failed file \"/dev/full\": No space left on device\n"), std::string::npos)
      << r.err;
}

// A spent budget ends waits as an interrupt does: a line sitting out a long
// Retry-After is not sent again, and says the run was stopped.
TEST_F(FleetSafety, ASpentBudgetCutsRetryWaitsShort) {
  const std::string a = Id(1), b = Id(2);
  std::mutex mu;
  std::condition_variable cv;
  // Shared by the two answers below, which run on different threads; read and written with `mu`
  // held.
  bool b_answered = false;
  stub->Register(testsupport::MatchRequest("GET", PathOf(b)),
                 [&](const runtime::HttpRequest&) -> support::Result<runtime::HttpResponse> {
                   runtime::HttpResponse busy;
                   busy.status_code = 429;
                   // Asks for a wait of an hour. If the spent budget did not cut it short, the
                   // test would hang here instead of finishing.
                   busy.headers = {{"Content-Type", "application/vnd.api+json"}, {"Retry-After", "3600"}};
                   busy.body = ErrorBody(429, "Too Many Requests", "later");
                   {
                     // The flag is set under the mutex so that the other answer cannot miss the
                     // notification between testing the flag and starting to wait.
                     std::lock_guard<std::mutex> lock(mu);
                     b_answered = true;
                   }
                   cv.notify_all();
                   return busy;
                 },
                 "GET " + b);
  stub->Register(testsupport::MatchRequest("GET", PathOf(a)),
                 [&](const runtime::HttpRequest&) -> support::Result<runtime::HttpResponse> {
                   std::unique_lock<std::mutex> lock(mu);
                   cv.wait(lock, [&] { return b_answered; });
                   runtime::HttpResponse down;
                   down.status_code = 500;
                   down.headers = {{"Content-Type", "application/vnd.api+json"}};
                   down.body = ErrorBody(500, "Oops", "down");
                   return down;
                 },
                 "GET " + a);
  const auto r = Quorctl({"-o", "json", "lookup", "--from", "-", "--parallel", "2", "--max-failures", "0"},
                         a + "\n" + b + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(stub->Requests().size(), 2u) << "a retry after the budget was spent";
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const auto second = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(second["error"]["attempts"], 1);
  EXPECT_EQ(second["error"]["reason"], "the run was stopped") << lines[1];
}

// The --skip a spent budget names counts every line of the input: comments,
// blank lines and those passed over by an earlier --skip.
TEST_F(FleetSafety, TheBudgetsResumePointCountsEveryInputLine) {
  const std::string a = Id(1), b = Id(2), c = Id(3);
  Serve("GET", a, 200, ApplianceBody(a));
  Serve("GET", b, 500, ErrorBody(500, "Oops", "down"));
  const auto r = Quorctl({"lookup", "--from", "-", "--parallel", "1", "--max-failures", "0", "--skip", "1"},
                         c + "\n# list\n" + a + "\n\n# more\n" + b + "\n" + c + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quorctl: stopped after 1 failed lines; resume with --skip 6\n"), std::string::npos) << r.err;
  stub->Verify();
}

}  // namespace
