// The built binary against a loopback HTTPS server: what it sends (method,
// path, query, token, body) and what the operator sees (stdout, stderr, exit
// status), for success and failure answers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/commands_fixture.h"
#include "tests/testsupport/pty.h"

namespace {

using namespace e2etest;

// The rows of the command table (tests/testsupport/command_table.h; every row
// runs in-process in tests/cmd/commands_test.cpp) whose bytes on the wire and streams of a real
// process matter most: no token at all, a token of the operator's, a path
// parameter percent-encoded, request bodies, and escapes on the way to a
// terminal.
TEST_F(Commands, EachCommandSendsItsRequestAndPrintsTheAnswer) {
  const std::vector<std::string> names = {"lookup",
                                          "register",
                                          "passphrase",
                                          "genpassphrase with --auth-token",
                                          "lookupnetworkacl empty --auth-token",
                                          "updatenetworkacl",
                                          "a line feed in a one-line field cannot forge a line",
                                          "server text with control characters is escaped"};
  // The selected rows are copied in the table's order, which need not be the order of the names
  // above.
  std::vector<Exchange> cases;
  for (const Exchange& c : CommandExchanges()) {
    if (std::find(names.begin(), names.end(), c.name) != names.end()) cases.push_back(c);
  }
  // Without this count a renamed row would drop out unnoticed: eight names that match only seven
  // rows would still leave a passing loop. A name carried by two rows fails here as well.
  ASSERT_EQ(cases.size(), names.size()) << "a name above is not a row of the table";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer has to be in place before the tool starts, because the child process sends its
    // request while Quorctl() is still waiting for it.
    Answer(c.method, c.path, c.status, c.response_body);
    auto r = Quorctl(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, ConfigLine() + c.out);
    EXPECT_EQ(r.err, "");
    const auto requests = server.Requests();
    // Calling back() on an empty vector is undefined, so a run that sent nothing must stop the
    // test here. One server serves all the rows, hence the last request is the one that belongs to
    // this row.
    ASSERT_FALSE(requests.empty());
    const auto& sent = requests.back();
    EXPECT_EQ(sent.Header("X-Auth-Token"), c.token);
    EXPECT_EQ(sent.Header("Accept"), "application/json");
    EXPECT_EQ(sent.body, c.request_body);
    // An absent header and an empty one are different results. A row without a request body
    // expects nullopt, so the tool must leave Content-Type out altogether.
    const std::optional<std::string> content_type =
        c.request_body.empty() ? std::nullopt : std::optional<std::string>("application/vnd.api+json");
    EXPECT_EQ(sent.Header("Content-Type"), content_type);
  }
}

TEST_F(Commands, UnlistedForbiddenAnswerIsAnUnhandledError) {
  Answer("PATCH", kPath, 403, ErrorBody(403, "Forbidden", "no"));
  auto r = Quorctl({"enable", kId});
  EXPECT_EQ(r.exit_code, 0);
  // The 403 survives only inside the detail text, while the status line shows -1. The failure is
  // reported on standard output and the exit status is still 0.
  EXPECT_EQ(r.out, ConfigLine() + "Unable to enable appliance '" + kId +
                       "'\n\nError:\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetail: [PATCH /appliances/{guid}][403] "
                       "patchAppliancesGuidForbidden  &{Errors:[&{Detail:no Status:403 Title:Forbidden}]}\n");
}

TEST_F(Commands, RegistrationFailureIsTheCommandsError) {
  Answer("POST", "/alpha/appliances", 409, ErrorBody(409, "Conflict", "Already registered"));
  auto r = Quorctl({"register", kId});
  const std::string text =
      "There was an error while registering the specified appliance, see the following for more details.\n"
      "\tStatus: 409\n\tTitle: Conflict\n\tDetails: Already registered\n";
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, ConfigLine() + text + "\n");
  // Standard error goes on with the usage text, which is cut off before comparing. If "Usage:"
  // were missing, find() would give npos and the whole stream would be compared.
  EXPECT_EQ(r.err.substr(0, r.err.find("Usage:")), "Error: " + text + "\n");

  // Same method and path as before, now with a 500, to show that the three detail lines are filled
  // from the answer and are not tied to 409.
  Answer("POST", "/alpha/appliances", 500, ErrorBody(500, "Oops", "Server fell over"));
  auto d = Quorctl({"register", kId});
  EXPECT_EQ(d.exit_code, 255);
  EXPECT_NE(d.out.find("\tStatus: 500\n\tTitle: Oops\n\tDetails: Server fell over\n"), std::string::npos) << d.out;
}

TEST_F(Commands, GenpassphraseReadsTheTokenFromAPipe) {
  Answer("POST", kPath + "/passphrases", 200, R"({"data":{"id":"pp"}})");
  // Two lines are piped in, but only the first may become the token. The exact header comparison
  // below would fail if "rest" or a line feed came along.
  auto r = Quorctl({"genpassphrase", kId, "pp"}, "typed-token\nrest\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Piped input is not echoed and the tool adds no line break of its own here, so the success
  // message follows the prompt on the same line. At a terminal a line break stands between them.
  EXPECT_EQ(r.out, ConfigLine() +
                       "Appliance Auth Token: A passphrase was successfully generated, you may request it using the "
                       "following ID.\nAppliance ID: " +
                       kId + "\n\tPassphrase ID: pp\n");
  EXPECT_EQ(server.Requests().back().Header("X-Auth-Token"), "typed-token");
}

TEST_F(Commands, ConfiguredAndGivenTokensNeverAppearInOutput) {
  Answer("POST", kPath + "/passphrases", 401, ErrorBody(401, "Unauthorized", "bad token"));
  auto r = Quorctl({"genpassphrase", kId, "pp", "--auth-token", "very-secret-token"});
  // The body is not JSON, so this run goes through the unknown error path, while the 401 above
  // carries a structured error.
  Answer("GET", kPath, 500, "oops");
  auto s = Quorctl({"lookup", kId});
  for (const auto* run : {&r, &s}) {
    std::vector<std::string> secrets = testsupport::TestSecrets();
    secrets.push_back("very-secret-token");
    for (const std::string& secret : secrets) {
      EXPECT_EQ(run->out.find(secret), std::string::npos) << run->out;
      EXPECT_EQ(run->err.find(secret), std::string::npos) << run->err;
    }
  }
  // Finding no secret in an empty output would prove nothing. This shows that the second run did
  // get as far as printing its error.
  EXPECT_NE(s.out.find("Status: -1\n\tTitle: Unhandled error\n\tDetail: unknown error (status 500)"),
            std::string::npos)
      << s.out;
}

// quorctl in the home folder as the body of a child on a pseudo-terminal.
// Everything the child needs is made before it forks: the test has threads.
class TerminalQuorctl {
 public:
  TerminalQuorctl(const std::string& home, std::vector<std::string> args)
      : arrays_(WithBinary(std::move(args)), Environment(home)), dir_(home) {}
  std::function<void()> Body() const {
    return [this] {
      if (chdir(dir_.c_str()) == 0) execve(arrays_.argv()[0], arrays_.argv(), arrays_.envp());
      _exit(127);
    };
  }

 private:
  static std::vector<std::string> WithBinary(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::QuorctlBinary());
    return args;
  }
  static testsupport::Environment Environment(const std::string& home) {
    auto env = testsupport::BaseEnvironment();
    env["HOME"] = home;
    return env;
  }

  const testsupport::SpawnArrays arrays_;
  const std::string dir_;
};

// genpassphrase asking for the token at a real (pseudo-)terminal.
TEST_F(Commands, TokenPromptAtATerminal) {
  const TerminalQuorctl quorctl(home.path(), {"genpassphrase", kId, "pp"});
  const auto run = quorctl.Body();

  Answer("POST", kPath + "/passphrases", 200, R"({"data":{"id":"pp"}})");
  {
    testsupport::PtyChild child(run);
    ASSERT_TRUE(child.WaitUntilReading());
    child.Type("typed-secret\r");
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = child.Output();
    EXPECT_NE(out.find("Appliance Auth Token: \r\nA passphrase was successfully generated"), std::string::npos) << out;
    EXPECT_EQ(out.find("typed-secret"), std::string::npos) << out;  // never echoed
    EXPECT_TRUE(child.Restored());
    EXPECT_EQ(server.Requests().back().Header("X-Auth-Token"), "typed-secret");
  }
  {
    // Ctrl-C mid-prompt: "interrupted", nothing sent, the terminal echoes again.
    const std::size_t sent = server.Requests().size();
    testsupport::PtyChild child(run);
    ASSERT_TRUE(child.WaitUntilReading());
    child.Type("half\x03");
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(child.Output().find("Error: interrupted"), std::string::npos);
    EXPECT_TRUE(child.Restored());
    EXPECT_EQ(server.Requests().size(), sent);
  }
}

// The question before a fleet run takes only a whole answer line: the
// command's name ended by Ctrl-D instead of Enter does not go on, and nothing
// is sent.
TEST_F(Commands, TheQuestionTakesOnlyAWholeAnswerLine) {
  home.Write("ids.txt", std::string(kId) + "\n");
  const TerminalQuorctl quorctl(home.path(), {"deregister", "--from", "ids.txt"});
  const auto run = quorctl.Body();
  const std::size_t sent = server.Requests().size();
  testsupport::PtyChild child(run);
  // Typed ahead: the terminal keeps it until the question reads.
  child.Type("deregister\x04\x04");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string out = child.Output();
  EXPECT_NE(out.find("Type \"deregister\" to go on: "), std::string::npos) << out;
  EXPECT_NE(out.find("not confirmed: no answer; nothing was sent"), std::string::npos) << out;
  EXPECT_EQ(server.Requests().size(), sent);
}

// Builds the expected table for one page, with IDs counted from 1 as in AuditPage(). The column
// widths are fixed text, so names must have four characters, as "aaaa" does, and a page can have
// at most nine rows.
std::string Table(const std::vector<std::string>& names) {
  std::string rows;
  for (std::size_t i = 0; i < names.size(); ++i)
    rows += "|  " + std::to_string(i + 1) + " | 2026-01-02T03:04:05Z |     7 | " + names[i] + " | x       | d           |\n";
  const std::string rule = "+----+----------------------+-------+------+---------+-------------+\n";
  return rule + "| ID |      OCCURRENCE      | EVENT | NAME | DETAILS | DESCRIPTION |\n" + rule + rows + rule;
}

const std::string kPrompt = "Press enter to review the next set of results or enter 'Q' to quit.\n";

TEST_F(Commands, AuditLogPaging) {
  const std::string page = kPath + "/audit-log?page=";
  // Three pages, Enter twice.
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 3, {"aaaa"}));
  Answer("GET", page + "2&size=25", 200, AuditPage(2, 3, {"bbbb"}));
  Answer("GET", page + "3&size=25", 200, AuditPage(3, 3, {"cccc"}));
  // The second answer is "x" instead of a bare Enter, so a line other than "Q" moves on too. Two
  // lines are enough for three pages because no prompt follows the last one.
  auto r = Quorctl({"auditlog", kId}, "\nx\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt + "Audit log entries:\n\n" +
                       Table({"bbbb"}) + kPrompt + "Audit log entries:\n\n" + Table({"cccc"}));
  // Checked before the runs below, which connect to the same server.
  EXPECT_EQ(server.Connections(), 1u);  // all pages over one connection

  // "Q" after the first page ends the run without asking for page 2.
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 3, {"aaaa"}));
  auto q = Quorctl({"auditlog", kId}, "Q\n");
  EXPECT_EQ(q.exit_code, 0);
  EXPECT_EQ(q.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt);

  // The end of input instead of an answer.
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 2, {"aaaa"}));
  // The page is 1 of 2, so the prompt is printed and the read then meets the end of input at once,
  // which is an error, unlike "Q".
  auto eof = Quorctl({"auditlog", kId}, "");
  EXPECT_EQ(eof.exit_code, 255);
  EXPECT_EQ(eof.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt +
                         "Unable to read user input, aborting!\n");

  // An empty log: the header row alone, no prompt.
  Answer("GET", page + "1&size=25&start=2026-01-01+00%3A00", 200, R"({"data":[],"meta":{}})");
  // The space and the colon of the start time travel as "+" and "%3A" in the query.
  auto empty = Quorctl({"auditlog", kId, "--start", "2026-01-01 00:00"});
  EXPECT_EQ(empty.exit_code, 0);
  // Table() does not fit here. With no timestamps the OCCURRENCE column shrinks from 20 characters
  // to the 10 of its heading, so its rule has 12 dashes instead of 22. The closing rule directly
  // follows the one under the header.
  const std::string rule = "+----+------------+-------+------+---------+-------------+\n";
  EXPECT_EQ(empty.out, ConfigLine() + "Audit log entries:\n\n" + rule +
                           "| ID | OCCURRENCE | EVENT | NAME | DETAILS | DESCRIPTION |\n" + rule + rule);

  // A failure on page 2 after page 1 was shown.
  Answer("GET", "/alpha/appliances/" + std::string(kId) + "/audit-log?end=2026-02-01&page=1&size=25", 200,
         AuditPage(1, 2, {"aaaa"}));
  Answer("GET", "/alpha/appliances/" + std::string(kId) + "/audit-log?end=2026-02-01&page=2&size=25", 403,
         ErrorBody(403, "Forbidden", "Not yours"));
  auto failed = Quorctl({"auditlog", kId, "--end", "2026-02-01"}, "\n");
  const std::string text = "Request Error [403] Forbidden: Not yours";
  EXPECT_EQ(failed.exit_code, 255);
  // Page 1 stays on standard output, followed by the error block and then the one-line form, which
  // also opens standard error.
  EXPECT_EQ(failed.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt +
                            "\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: Not yours\n" + text + "\n");
  EXPECT_EQ(failed.err.substr(0, failed.err.find('\n')), "Error: " + text);
}

}  // namespace
