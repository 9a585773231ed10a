// Fleet runs (--from) in-process through the command runner, with clients
// that answer from the test: which lines run and how they are split, the
// order of the results, the JSON wrapper, the progress line on a fake
// terminal, the window, interrupts, a failing input, and the usage failures.
// What only a process and a real server show stays in e2e/ and sandbox/.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cmd/context.h"
#include "cmd/fleet/fleet.h"
#include "cmd/fleet/input.h"
#include "runtime/http.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/command_table.h"
#include "tests/testsupport/stub_client.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::commands::ErrorBody;
using testsupport::commands::kId;

constexpr const char* kOther = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kThird = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kFourth = "16fd2706-8baf-433b-82eb-8c7fada847da";

std::string ApplianceBody(const std::string& id) {
  return R"({"data":{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled"},"id":")" + id +
         R"(","type":"appliance"}})";
}

std::string ApplianceText(const std::string& id) {
  return "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\n";
}

// Answers every lookup with the appliance it names and every whitelist update
// with the blocks it was sent; `before_answer` (may be empty) runs first, on
// the worker's thread, and may replace the answer. Thread-safe.
class FleetClient : public runtime::HTTPClient {
 public:
  using Hook = std::function<std::optional<runtime::HttpResponse>(const runtime::HttpRequest&, int index)>;
  explicit FleetClient(Hook before_answer = nullptr) : before_answer_(std::move(before_answer)) {}

  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest& request) override {
    int index = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      index = static_cast<int>(requests_.size());
      requests_.push_back(request);
    }
    if (before_answer_) {
      if (auto replaced = before_answer_(request, index)) return *replaced;
    }
    const std::string path = testsupport::UrlPath(request.url);
    runtime::HttpResponse r;
    r.status_code = 200;
    r.headers = {{"Content-Type", "application/vnd.api+json"}};
    if (request.method == "PUT") {
      const json sent = json::parse(request.body.value_or("{}"));
      r.body = testsupport::commands::Whitelist(sent["data"]["attributes"]["cidr_blocks"].dump());
    } else {
      r.body = ApplianceBody(path.substr(path.rfind('/') + 1));
    }
    return r;
  }

  std::vector<runtime::HttpRequest> Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  Hook before_answer_;
  mutable std::mutex mu_;
  std::vector<runtime::HttpRequest> requests_;
};

runtime::HttpResponse Answer(int status, const std::string& body, runtime::Headers extra = {}) {
  runtime::HttpResponse r;
  r.status_code = status;
  r.headers = {{"Content-Type", "application/vnd.api+json"}};
  for (auto& h : extra) r.headers.push_back(std::move(h));
  r.body = body;
  return r;
}

// An output stream written by the run's threads and watched by the test's.
class WatchedBuf : public std::streambuf {
 public:
  std::string Text() const {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }
  // Waits until `ready` holds for the text written so far; false after a
  // generous while, so a broken run fails instead of hanging.
  bool WaitUntil(const std::function<bool(const std::string&)>& ready) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, 30s, [&] { return ready(text_); });
  }

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    const char ch = static_cast<char>(c);
    xsputn(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      text_.append(s, static_cast<std::size_t>(n));
    }
    changed_.notify_all();
    return n;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::string text_;
};

class FleetTest : public cmdtest::CmdTest {
 protected:
  FleetTest() {
    WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
    config_line = "Using config file: " + home.File(".quorctl.yaml") + "\n";
  }

  // Runs the command over `input` as standard input (--from -) with a client
  // of the test's own.
  cmdtest::Outcome Fleet(std::vector<std::string> args, const std::string& input,
                         FleetClient::Hook hook = nullptr) {
    client = std::make_shared<FleetClient>(std::move(hook));
    http = client;
    args.insert(args.end(), {"--from", "-"});
    return Quorctl(args, input);
  }

  // `lookup -o json` over `input`, read from standard input or from a file.
  cmdtest::Outcome JsonLookups(const std::string& input, bool from_file) {
    client = std::make_shared<FleetClient>();
    http = client;
    if (!from_file) return Quorctl({"-o", "json", "lookup", "--from", "-"}, input);
    work.Write("ids.txt", input);
    return Quorctl({"-o", "json", "lookup", "--from", "ids.txt"});
  }

  static std::vector<json> JsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  static std::string SummaryOf(const std::string& err) {
    std::smatch m;
    std::regex_search(err, m, std::regex("quorctl: (\\d+ lines read, \\d+ succeeded, \\d+ failed, \\d+ retries), "
                                         "\\d+\\.\\d\\d s elapsed\n"));
    return m.empty() ? "no summary in: " + err : m[1].str();
  }

  std::string config_line;
  std::shared_ptr<FleetClient> client;
};

// Answers arrive in the reverse of the input order; the results come out in
// input order, each as the single command prints it.
TEST_F(FleetTest, ResultsKeepInputOrderWhenAnswersDoNot) {
  const std::vector<std::string> ids = {kId, kOther, kThird, kFourth};
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> answered;
  const auto hook = [&](const runtime::HttpRequest& r, int) -> std::optional<runtime::HttpResponse> {
    const std::string path = testsupport::UrlPath(r.url);
    const std::string id = path.substr(path.rfind('/') + 1);
    const auto at = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    std::unique_lock<std::mutex> lock(mu);
    // Line i answers once every later line has.
    const bool in_turn = cv.wait_for(lock, 30s, [&] { return answered.size() == ids.size() - 1 - at; });
    EXPECT_TRUE(in_turn) << "line " << at + 1 << " never got its turn";
    // Time for the later line's result to reach the writer first.
    if (at + 1 < ids.size()) {
      lock.unlock();
      std::this_thread::sleep_for(50ms);
      lock.lock();
    }
    answered.push_back(id);
    cv.notify_all();
    return std::nullopt;
  };
  std::string input, expected;
  for (const auto& id : ids) {
    input += id + "\n";
    expected += ApplianceText(id);
  }
  const auto r = Fleet({"lookup", "--parallel", "4"}, input, hook);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(answered, std::vector<std::string>(ids.rbegin(), ids.rend()));
  EXPECT_EQ(r.out, config_line + expected);
  EXPECT_EQ(SummaryOf(r.err), "4 lines read, 4 succeeded, 0 failed, 0 retries");
}

// Which lines run and how they split, read from a stream (standard input) and
// from a descriptor (a file): the two readers share one rule.
TEST_F(FleetTest, LinesSplitAtBlanksAndTabsWithoutTheirLineEnd) {
  const std::string put_body =
      R"({"data":{"attributes":{"cidr_blocks":["10.0.0.0/8","192.0.2.0/24"]},"id":"ip_acl","type":"ip_acl"}})";
  const std::string one_block = R"({"data":{"attributes":{"cidr_blocks":["10.0.0.0/8"]},"id":"ip_acl","type":"ip_acl"}})";
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::int64_t> lines;   // the numbers of the lines that ran
    std::vector<std::string> bodies;   // the bodies they sent
  };
  const std::string id = kId;
  const std::vector<Case> cases = {
      {"CRLF", id + " 10.0.0.0/8;192.0.2.0/24\r\n", {1}, {put_body}},
      {"tab", id + "\t10.0.0.0/8\n", {1}, {one_block}},
      {"tabs and blanks around", " \t" + id + " \t 10.0.0.0/8\t \r\n", {1}, {one_block}},
      {"last line without a line end", "\n" + id + " 10.0.0.0/8", {2}, {one_block}},
      {"last line without a line end after CRLF lines", id + " 10.0.0.0/8\r\n" + id + " 10.0.0.0/8", {1, 2},
       {one_block, one_block}},
      {"blank, blanks only, CR only and comments",
       "\n   \n\t\n\r\n# " + id + " 10.0.0.0/8\n  #x\n" + id + " 10.0.0.0/8\n", {7}, {one_block}},
  };
  for (const bool from_file : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (from_file ? " (file)" : " (stream)"));
      client = std::make_shared<FleetClient>();
      http = client;
      cmdtest::Outcome r;
      if (from_file) {
        work.Write("ids.txt", c.input);
        r = Quorctl({"-o", "json", "updatenetworkacl", "--yes", "--from", "ids.txt"});
      } else {
        r = Quorctl({"-o", "json", "updatenetworkacl", "--yes", "--from", "-"}, c.input);
      }
      EXPECT_EQ(r.status, 0) << r.err;
      const auto out = JsonLines(r.out);
      std::vector<std::int64_t> lines;
      for (const json& j : out) lines.push_back(j["line"]);
      EXPECT_EQ(lines, c.lines) << r.out;
      std::vector<std::string> bodies;
      for (const auto& q : client->Requests()) bodies.push_back(q.body.value_or(""));
      EXPECT_EQ(bodies, c.bodies);
    }
  }
}

// A line longer than the limit fails alone, named by its number; the lines
// around it run.
TEST_F(FleetTest, OverlongLineFailsAlone) {
  const std::string long_line = std::string(kId) + " " + std::string(70 * 1024, 'a');
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file" : "stream");
    const auto r = JsonLookups(std::string(kOther) + "\n" + long_line + "\n" + kThird + "\n", from_file);
    EXPECT_EQ(r.status, 1);
    const auto out = JsonLines(r.out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]["result"]["id"], kOther);
    EXPECT_EQ(out[1]["line"], 2);
    EXPECT_EQ(out[1]["error"], (json{{"status", -1},
                                     {"title", "Invalid line"},
                                     {"detail", "Line longer than 65536 bytes."},
                                     {"attempts", 0}}));
    EXPECT_EQ(out[2]["result"]["id"], kThird);
    EXPECT_EQ(client->Requests().size(), 2u);
  }
}

// Every JSON object of a line names it and its arguments: a result, a line
// the command refused (no request: 0 attempts), a failure after a retry.
TEST_F(FleetTest, JsonObjectsNameTheLineItsArgumentsAndAttempts) {
  std::atomic<int> calls{0};
  const auto hook = [&calls](const runtime::HttpRequest& r, int) -> std::optional<runtime::HttpResponse> {
    if (testsupport::UrlPath(r.url).find(kOther) == std::string::npos) return std::nullopt;
    if (calls.fetch_add(1) == 0) return Answer(503, ErrorBody(503, "Busy", "Try later"), {{"Retry-After", "0"}});
    return Answer(404, testsupport::commands::kNotFound);
  };
  const auto r =
      Fleet({"-o", "json", "lookup", "--parallel", "1"}, std::string("# fleet\n") + kId + "\nnope\n" + kOther + " extra\n", hook);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(JsonLines(r.out),
            (std::vector<json>{
                {{"line", 2},
                 {"args", {kId}},
                 {"result", {{"id", kId}, {"created", "2026-01-02T03:04:05Z"}, {"status", "enabled"}}}},
                {{"line", 3},
                 {"args", {"nope"}},
                 {"error",
                  {{"status", -1},
                   {"title", "Invalid line"},
                   {"detail", "Unable to parse appliance UUID, received 'nope'"},
                   {"attempts", 0}}}},
                {{"line", 4},
                 {"args", {kOther, "extra"}},
                 {"error", {{"status", 404}, {"title", "Not Found"}, {"detail", "No such appliance"}, {"attempts", 2}}}},
            }));
  // In JSON mode the configuration line goes to standard error.
  EXPECT_EQ(r.err.substr(0, config_line.size()), config_line);
  EXPECT_EQ(SummaryOf(r.err), "3 lines read, 1 succeeded, 2 failed, 1 retries");
}

// --skip passes over the first lines, blank and comment lines included; line
// numbers still count from the top.
TEST_F(FleetTest, SkipPassesOverLinesAndKeepsTheirNumbers) {
  const std::string input = std::string(kId) + "\n# comment\n\n" + kOther + "\n" + kThird + "\n";
  struct Case {
    std::string skip;
    std::vector<std::int64_t> lines;
  };
  for (const Case& c : std::vector<Case>{{"0", {1, 4, 5}}, {"1", {4, 5}}, {"3", {4, 5}}, {"4", {5}}, {"9", {}}}) {
    SCOPED_TRACE("--skip " + c.skip);
    const auto r = Fleet({"-o", "json", "lookup", "--skip", c.skip}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::int64_t> lines;
    for (const json& j : JsonLines(r.out)) lines.push_back(j["line"]);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(client->Requests().size(), c.lines.size());
  }
}

// On a terminal the progress line counts the lines that will run after
// --skip, and is erased before every result is written: standard output and
// standard error share the terminal.
TEST_F(FleetTest, ProgressCountsTheLinesToRunAndIsErasedBeforeEachResult) {
  // The last line skipped would run; after it a comment and a blank line.
  work.Write("ids.txt", std::string(kId) + "\n" + kOther + "\n" + kThird + "\n# comment\n\n" + kFourth + "\n" + kId + "\n");
  WatchedBuf terminal;
  std::ostream shared(&terminal);
  adjust = [&](cmd::Context& ctx) {
    ctx.out = &shared;
    ctx.err = &shared;
    ctx.stdout_is_terminal = true;
    ctx.stderr_is_terminal = true;
  };
  const std::regex progress("\\d+/(\\d+) done, \\d+ failed, \\d+/s(, ETA \\d+:\\d\\d)?");
  // Each answer waits until a progress line shows after the last result, so
  // that every result has one to erase.
  client = std::make_shared<FleetClient>([&](const runtime::HttpRequest&, int) -> std::optional<runtime::HttpResponse> {
    const bool drawn = terminal.WaitUntil([&](const std::string& text) {
      const auto last = text.rfind("Appliance Details:");
      return std::regex_search(last == std::string::npos ? text : text.substr(last), progress);
    });
    EXPECT_TRUE(drawn) << "no progress line drawn";
    return std::nullopt;
  });
  http = client;
  const auto r = Quorctl({"lookup", "--from", "ids.txt", "--skip", "2", "--parallel", "1"});
  EXPECT_EQ(r.status, 0);
  const std::string text = terminal.Text();
  std::size_t drawn = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), progress); it != std::sregex_iterator(); ++it) {
    ++drawn;
    EXPECT_EQ((*it)[1].str(), "3") << "the lines after --skip 2: " << text;
    const auto after = static_cast<std::size_t>(it->position() + it->length());
    EXPECT_EQ(text.substr(after, 4), "\r\033[K") << "progress not erased before what follows: " << text;
  }
  EXPECT_GE(drawn, 1u) << text;
  // The results themselves arrive whole and in order.
  std::string results;
  for (std::size_t at = text.find("Appliance Details:"); at != std::string::npos;
       at = text.find("Appliance Details:", at + 1)) {
    results += text.substr(at, ApplianceText(kOther).size());
  }
  EXPECT_EQ(results, ApplianceText(kThird) + ApplianceText(kFourth) + ApplianceText(kId));
}

// An input that serves one line at a time and counts what it served.
class CountingInput : public std::streambuf {
 public:
  CountingInput(std::string line, int lines) : line_(std::move(line)), left_(lines) {}
  int served() const { return served_.load(); }

 protected:
  int underflow() override {
    if (left_ == 0) return traits_type::eof();
    --left_;
    served_.fetch_add(1);
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  std::string line_;
  int left_;
  std::atomic<int> served_{0};
};

// An output that blocks the first result written to it until released.
class BlockedOutput : public std::stringbuf {
 public:
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  bool WaitBlocked() {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, 30s, [&] { return blocked_; });
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (std::string_view(s, static_cast<std::size_t>(n)).find("Appliance Details:") != std::string_view::npos) {
      std::unique_lock<std::mutex> lock(mu_);
      blocked_ = true;
      cv_.notify_all();
      cv_.wait(lock, [&] { return released_; });
    }
    return std::stringbuf::xsputn(s, n);
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool blocked_ = false;
  bool released_ = false;
};

// While standard output does not take the results, reading stops once the
// window of lines read but not written is full.
TEST_F(FleetTest, ReadingWaitsWhileTheWindowIsFull) {
  constexpr int kLines = 2000;
  CountingInput input(std::string(kId) + "\n", kLines);
  std::istream in(&input);
  BlockedOutput output;
  std::ostream out(&output);
  adjust = [&](cmd::Context& ctx) {
    ctx.in = &in;
    ctx.out = &out;
  };
  client = std::make_shared<FleetClient>();
  http = client;
  std::thread release([&] {
    EXPECT_TRUE(output.WaitBlocked()) << "nothing written";
    // Reading goes on until the window is full, then stops: wait until the
    // count holds still for a while, or runs past any window.
    int before = -1;
    while (input.served() != before && input.served() < kLines) {
      before = input.served();
      std::this_thread::sleep_for(300ms);
    }
    // Two workers have a window of 16: written (at most a window) + a full
    // window + the line read before the reader waits.
    EXPECT_LE(input.served(), 2 * 16 + 1);
    output.Release();
  });
  const auto r = Quorctl({"lookup", "--from", "-", "--parallel", "2"});
  release.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SummaryOf(r.err), std::to_string(kLines) + " lines read, " + std::to_string(kLines) +
                                  " succeeded, 0 failed, 0 retries");
}

// An interrupt in-process: the line under way finishes and is written, its
// back-off ends at once (no second attempt however long Retry-After asks),
// no further line starts, and the summary names the --skip that resumes.
TEST_F(FleetTest, InterruptStopsTheRunAndItsWaits) {
  auto interrupts = std::make_shared<cmd::RaisedInterrupts>();
  adjust = [&](cmd::Context& ctx) { ctx.interrupts = interrupts; };
  const auto r = Fleet({"-o", "json", "lookup", "--parallel", "1", "--skip", "1"},
                       std::string("# ids\n") + kId + "\n" + kOther + "\n" + kThird + "\n",
                       [&](const runtime::HttpRequest&, int index) -> std::optional<runtime::HttpResponse> {
                         if (index > 0) return std::nullopt;
                         interrupts->Raise();
                         return Answer(429, ErrorBody(429, "Too Many Requests", "Slow down"), {{"Retry-After", "10"}});
                       });
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(client->Requests().size(), 1u) << "a request after the interrupt";
  const auto out = JsonLines(r.out);
  ASSERT_EQ(out.size(), 1u) << r.out;
  EXPECT_EQ(out[0]["line"], 2);
  EXPECT_EQ(out[0]["error"]["attempts"], 1);
  EXPECT_NE(r.err.find("quorctl: interrupted; resume with --skip 2\n"), std::string::npos) << r.err;
  // The retry the interrupt cut short was never sent: none counted.
  EXPECT_EQ(SummaryOf(r.err), "1 lines read, 0 succeeded, 1 failed, 0 retries");
}

// Interrupted before any line is written, the run resumes where it began.
TEST_F(FleetTest, InterruptBeforeAnyResultResumesAtTheSkipGiven) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  auto interrupts = std::make_shared<cmd::RaisedInterrupts>();
  interrupts->Raise();
  adjust = [&](cmd::Context& ctx) {
    ctx.stdin_fd = pipe_fds[0];  // nothing comes: the run waits on it
    ctx.interrupts = interrupts;
  };
  const auto r = Fleet({"lookup", "--skip", "5"}, "");
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.out, config_line);
  EXPECT_EQ(SummaryOf(r.err), "0 lines read, 0 succeeded, 0 failed, 0 retries");
  EXPECT_NE(r.err.find("quorctl: interrupted; resume with --skip 5\n"), std::string::npos) << r.err;
}

// A failure to read the input ends the run with status 1 and says why.
TEST_F(FleetTest, InputReadFailureExits1) {
  const int dir = open(work.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  adjust = [&](cmd::Context& ctx) { ctx.stdin_fd = dir; };
  const auto r = Fleet({"lookup"}, "");
  close(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quorctl: reading the --from input: Is a directory\n"), std::string::npos) << r.err;
  EXPECT_EQ(SummaryOf(r.err), "0 lines read, 0 succeeded, 0 failed, 0 retries");
}

// Usage failures stop the run before any line: exit 255, the usage on
// standard error, nothing sent.
TEST_F(FleetTest, UsageFailuresExit255) {
  work.Write("ids.txt", std::string(kId) + "\n");
  const std::string ids = work.File("ids.txt");
  const std::string max = std::to_string(cmd::kMaxParallel);
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"lookup", "--from", ids, "--parallel", "0"}, {},
       "invalid argument \"0\" for \"--parallel\" flag: expected a number from 1 to " + max},
      {{"lookup", "--from", ids, "--parallel", std::to_string(cmd::kMaxParallel + 1)}, {},
       "invalid argument \"" + std::to_string(cmd::kMaxParallel + 1) +
           "\" for \"--parallel\" flag: expected a number from 1 to " + max},
      {{"lookup", "--from", ids, "--retries", "-1"}, {},
       "invalid argument \"-1\" for \"--retries\" flag: expected a number from 0 to " +
           std::to_string(cmd::kMaxRetries)},
      {{"lookup", "--from", ids, "--rate", "0"}, {},
       "invalid argument \"0\" for \"--rate\" flag: expected requests a second, more than 0"},
      {{"lookup", "--from", ids, "--skip", "x"}, {}, "invalid argument \"x\" for \"--skip\" flag: expected a number of lines"},
      {{"lookup", "--from", ids, kId}, {},
       "--from takes the arguments of each run from its lines; give none after the command"},
      {{"lookup", kId, "--parallel", "2"}, {}, "--parallel needs --from"},
      {{"lookup", kId, "--retries", "2"}, {}, "--retries needs --from"},
      {{"lookup", kId, "--rate", "2"}, {}, "--rate needs --from"},
      {{"lookup", kId, "--skip", "2"}, {}, "--skip needs --from"},
      // Without --from these would change the appliance for real, or say nothing.
      {{"deregister", kId, "--dry-run"}, {}, "--dry-run needs --from"},
      {{"deregister", kId, "--yes"}, {}, "--yes needs --from"},
      {{"deregister", kId, "--max-failures", "1"}, {}, "--max-failures needs --from"},
      {{"deregister", kId, "--failed", "f.txt"}, {}, "--failed needs --from"},
      {{"lookup", kId}, {{"QUORCTL_RETRIES", "many"}},
       "invalid value \"many\" for QUORCTL_RETRIES: expected a number from 0 to " + std::to_string(cmd::kMaxRetries)},
      {{"genpassphrase", "--from", ids}, {},
       "--from needs --auth-token or QUORCTL_AUTH_TOKEN: the appliance token cannot be typed for each line"},
      {{"lookup", "--from", work.File("missing.txt")}, {},
       "cannot read --from file \"" + work.File("missing.txt") + "\": No such file or directory"},
      {{"lookup", "--from", work.path()}, {}, "cannot read --from file \"" + work.path() + "\": Is a directory"},
  };
  const auto base_env = env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    client = std::make_shared<FleetClient>();
    http = client;
    env = base_env;
    env.insert(c.env.begin(), c.env.end());
    const auto r = Quorctl(c.args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, config_line + c.error + "\n");
    EXPECT_EQ(r.err.substr(0, 7 + c.error.size()), "Error: " + c.error) << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
    EXPECT_TRUE(client->Requests().empty());
  }
}

// The rate holds for every request, also with no retries: each starts no
// earlier than its place in the schedule since the run began (a bound from
// below, which no scheduling delay can break).
TEST_F(FleetTest, RateSpacesEveryRequestAlsoWithoutRetries) {
  std::mutex mu;
  std::vector<std::chrono::steady_clock::time_point> sent;
  std::string input;
  for (int i = 0; i < 12; ++i) input += std::string(kId) + "\n";
  const auto began = std::chrono::steady_clock::now();
  const auto r = Fleet({"-o", "json", "lookup", "--parallel", "4", "--rate", "40", "--retries", "0"}, input,
                       [&](const runtime::HttpRequest&, int) -> std::optional<runtime::HttpResponse> {
                         std::lock_guard<std::mutex> lock(mu);
                         sent.push_back(std::chrono::steady_clock::now());
                         return std::nullopt;
                       });
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(sent.size(), 12u);
  std::sort(sent.begin(), sent.end());
  for (std::size_t k = 0; k < sent.size(); ++k)
    EXPECT_GE(sent[k] - began, std::chrono::milliseconds(25 * static_cast<long>(k))) << "request " << k << " before its slot";
}

// A line of exactly the limit is taken, whether it ends in LF or CRLF (the CR
// belongs to the line end); one byte more fails alone; a comment of the limit
// with CRLF is a comment. Both readers: a stream and a file.
TEST_F(FleetTest, TheLineLimitCountsNoCarriageReturn) {
  const auto padded = [](std::string start, std::size_t size) {
    start.resize(size, ' ');
    return start;
  };
  const std::size_t limit = cmd::kMaxLineBytes;
  const struct {
    const char* name;
    std::string line;  // with its line end
    bool runs;         // else: fails as too long (no request)
    bool comment;
  } rows[] = {
      {"limit, LF", padded(kId, limit) + "\n", true, false},
      {"limit, CRLF", padded(kId, limit) + "\r\n", true, false},
      {"limit + 1, LF", padded(kId, limit + 1) + "\n", false, false},
      {"limit + 1, CRLF", padded(kId, limit + 1) + "\r\n", false, false},
      {"limit + 1 ending in CR, LF", padded(kId, limit) + "\r\r\n", false, false},
      {"comment of the limit, CRLF", padded("# note", limit) + "\r\n", false, true},
  };
  for (const auto& row : rows) {
    for (const bool from_file : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (from_file ? ", file" : ", stream"));
      const auto r = JsonLookups(row.line + kOther + "\n", from_file);
      const auto out = JsonLines(r.out);
      ASSERT_EQ(out.size(), row.comment ? 1u : 2u) << r.out;
      EXPECT_EQ(client->Requests().size(), row.runs ? 2u : 1u);
      if (!row.comment) {
        EXPECT_EQ(out[0].contains("result"), row.runs) << out[0].dump();
        if (!row.runs) {
          EXPECT_EQ(out[0]["error"]["detail"], "Line longer than 65536 bytes.");
        }
      }
      EXPECT_EQ(out.back()["result"]["id"], kOther);
    }
  }
}

// A stop at any point sends nothing after it: an interrupt raised while a
// request is answered, or a failure that spends --max-failures, while the
// other workers wait on the pace. Exactly the requests before the stop were
// sent, each one's line is written, in order, and the --skip resumes after it.
TEST_F(FleetTest, AStopSendsNothingAfterItAndResumesAfterTheLastLineWritten) {
  std::string input;
  const std::vector<std::string> ids = {kId, kOther, kThird, kFourth, kId, kOther, kThird, kFourth};
  for (const auto& id : ids) input += id + "\n";
  for (const bool budget : {false, true}) {
    for (const int at : {0, 1, 4}) {
      SCOPED_TRACE((budget ? "budget spent by request " : "interrupt at request ") + std::to_string(at + 1));
      auto interrupts = std::make_shared<cmd::RaisedInterrupts>();
      adjust = [&](cmd::Context& ctx) { ctx.interrupts = interrupts; };
      // Five a second: the next line's request waits well past the stop.
      std::vector<std::string> args = {"-o", "json", "lookup", "--parallel", "4", "--rate", "5", "--yes"};
      if (budget) args.insert(args.end(), {"--max-failures", "0"});
      const auto r = Fleet(args, input, [&](const runtime::HttpRequest&, int index) -> std::optional<runtime::HttpResponse> {
        if (index != at) return std::nullopt;
        if (budget) return Answer(500, ErrorBody(500, "Internal Server Error", "down"));
        interrupts->Raise();
        return std::nullopt;
      });
      EXPECT_EQ(r.status, budget ? 1 : 130) << r.err;
      EXPECT_EQ(client->Requests().size(), static_cast<std::size_t>(at + 1)) << "a request after the stop";
      const auto out = JsonLines(r.out);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(at + 1)) << r.out;
      for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i]["line"], i + 1);
      const std::string skip = "resume with --skip " + std::to_string(at + 1) + "\n";
      EXPECT_NE(r.err.find(skip), std::string::npos) << r.err;
      EXPECT_EQ(SummaryOf(r.err), std::to_string(at + 1) + " lines read, " + std::to_string(budget ? at : at + 1) +
                                      " succeeded, " + (budget ? "1" : "0") + " failed, 0 retries");
    }
  }
}

// Standard output stops taking results after two lines: the run stops as an
// interrupt would, nothing more is sent, standard error names the cause and
// the --skip after the last line written, and the status is 1.
TEST_F(FleetTest, AFailedWriteOfStandardOutputStopsTheRun) {
  // Takes `room` results, then fails every write as a closed pipe does.
  class FailingBuf : public std::streambuf {
   public:
    explicit FailingBuf(int room) : room_(room) {}
    std::string text;

   protected:
    int overflow(int c) override { return c == EOF ? 0 : (Put(std::string(1, static_cast<char>(c))) ? c : EOF); }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      return Put(std::string(s, static_cast<std::size_t>(n))) ? n : 0;
    }
    int sync() override { return room_ < 0 ? -1 : 0; }

   private:
    bool Put(const std::string& piece) {
      if (piece.find("\"line\"") != std::string::npos) --room_;
      if (room_ < 0) return false;
      text += piece;
      return true;
    }
    int room_;
  };
  FailingBuf buf(2);
  std::ostream failing(&buf);
  adjust = [&](cmd::Context& ctx) {
    ctx.out = &failing;
    ctx.out_error = [] { return EPIPE; };
  };
  std::string input;
  for (int i = 0; i < 6; ++i) input += std::string(kId) + "\n";
  const auto r = Fleet({"-o", "json", "lookup", "--parallel", "1", "--rate", "4"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(JsonLines(buf.text).size(), 2u) << buf.text;
  // The third line's result could not be written; no fourth was sent.
  EXPECT_EQ(client->Requests().size(), 3u);
  EXPECT_NE(r.err.find("quorctl: cannot write standard output: Broken pipe; resume with --skip 2\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("quorctl: cannot write standard output: Broken pipe\n"), std::string::npos)
      << "said twice: " << r.err;
}

// A line the command refuses is outside text: its controls are escaped as
// any other outside text is, in text mode as in the dry run.
TEST_F(FleetTest, ARefusedLineIsEscaped) {
  const auto r = Fleet({"lookup"}, "\x1b[31mred\x07\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, config_line + "Unable to parse appliance UUID, received '\\x1b[31mred\\x07'\n");
}

// A trace block written while the progress line shows erases it first.
TEST_F(FleetTest, ATraceBlockErasesTheProgressLine) {
  env["QUORCTL_DEBUG"] = "1";
  adjust = [](cmd::Context& ctx) { ctx.stderr_is_terminal = true; };
  std::string input;
  for (int i = 0; i < 4; ++i) input += std::string(kId) + "\n";
  const auto r = Fleet({"lookup", "--parallel", "1"}, input,
                       [](const runtime::HttpRequest&, int) -> std::optional<runtime::HttpResponse> {
                         // Long enough for the progress line to be drawn between requests.
                         std::this_thread::sleep_for(150ms);
                         return std::nullopt;
                       });
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.err.find(" done, "), std::string::npos) << "no progress line was drawn: " << r.err;
  // Every heading starts a line of its own: after a line end or an erase.
  for (std::size_t at = r.err.find("* line "); at != std::string::npos; at = r.err.find("* line ", at + 1)) {
    const bool own_line = at == 0 || r.err[at - 1] == '\n' || (at >= 4 && r.err.substr(at - 4, 4) == "\r\033[K");
    EXPECT_TRUE(own_line) << "a heading on the progress line at " << at << ": " << r.err.substr(at > 60 ? at - 60 : 0, 80);
  }
}

// Fleet flags are checked before any file is read: a bad --parallel is the
// error even when the profile's token file is broken too.
TEST_F(FleetTest, FlagErrorsComeBeforeFileErrors) {
  WriteHomeConfig(".quorctl.yaml", "development:\n  dsn: https://api.example.com/alpha\n  admintoken_file: " +
                                       home.File("missing-token") +
                                       "\n  superadmintoken: s\n  mfrtoken: m\n");
  work.Write("ids.txt", std::string(kId) + "\n");
  const auto r = Quorctl({"lookup", "--from", "ids.txt", "--parallel", "0"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("invalid argument \"0\" for \"--parallel\" flag"), std::string::npos) << r.err;
}

// A dry run of genpassphrase looks appliances up with the admin token: it
// needs no appliance token.
TEST_F(FleetTest, ADryRunOfGenpassphraseAsksForNoApplianceToken) {
  const auto r = Fleet({"genpassphrase", "--dry-run"}, std::string(kId) + " 1\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(client->Requests().size(), 1u);
  EXPECT_EQ(client->Requests()[0].method, "GET");
}

// auditlog pages through each appliance: after a stop it asks for no
// further page, and its line is written as the failure it is.
TEST_F(FleetTest, AStoppedAuditLogAsksForNoFurtherPage) {
  auto interrupts = std::make_shared<cmd::RaisedInterrupts>();
  adjust = [&](cmd::Context& ctx) { ctx.interrupts = interrupts; };
  const auto r = Fleet({"-o", "json", "auditlog"}, std::string(kId) + "\n",
                       [&](const runtime::HttpRequest&, int) -> std::optional<runtime::HttpResponse> {
                         interrupts->Raise();
                         return Answer(200, R"({"data":[],"meta":{"count":75,"current_page":1,"first_page":1,)"
                                            R"("last_page":3,"per_page":25,"total_pages":3}})");
                       });
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(client->Requests().size(), 1u) << "a page asked for after the stop";
  const auto out = JsonLines(r.out);
  ASSERT_EQ(out.size(), 1u) << r.out;
  EXPECT_EQ(out[0]["error"]["reason"], "the run was stopped") << r.out;
  EXPECT_NE(r.err.find("interrupted; resume with --skip 1\n"), std::string::npos) << r.err;
}

}  // namespace
