// JSON mode (-o json or QUORCTL_OUTPUT=json) of the built binary: standard
// output holds JSON and nothing else, values compared as parsed JSON, and the
// exit statuses a script relies on: 0, 1 for a service failure, 255 as before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "tests/e2e/commands_fixture.h"

namespace {

using namespace e2etest;
using nlohmann::json;

// One command run: the arguments, the single request it must send, the answer the server gives,
// and the object it must print. The success test uses every field; the failure test takes only
// name, arguments, method and path and supplies its own 400 answer.
struct Row {
  std::string name;
  std::vector<std::string> args;
  std::string method;
  std::string path;
  std::string response_body;
  // Compared as a parsed value, so the order of members in the output does not matter, but a
  // missing or additional member fails the row.
  json expected;
  // Last, with a default, so that a row can leave it out; only register, answered with 201, sets
  // it.
  int status = 200;
};

// Builds the table both loops below run over, so a row added here is tested for its success output
// and for its failure output. Each row must send exactly one request, because each loop scripts
// one answer per row. Where a list is empty the row expects json::array(), so the output has to be
// [] and not null.
std::vector<Row> SuccessRows() {
  const std::string id = kId;
  const json appliance = {{"id", id}, {"created", "2026-01-02T03:04:05Z"}, {"status", "enabled"}};
  // What disable must print although its answer, kWithToken, carries a token. The resetauth row
  // gets the same answer and expects the same three members plus auth_token, so the two rows
  // together pin down which command may reveal it.
  const json disabled = {{"id", id}, {"created", "2026-01-02T03:04:05Z"}, {"status", "disabled"}};
  // Expected from enableacl as well as disableacl: both rows are answered with a disabled ACL,
  // which shows that the printed status comes from the answer and not from the command's name.
  const json acl = {{"id", "ip_acl"}, {"status", "disabled"}, {"path", "/acl/ip"}, {"appliance_guid", id}};
  const std::string acl_document = Acl("disabled");
  // Cuts the 8 characters of {"data": from the front and the closing brace from the end, 9 in all.
  // For example {"data":{"a":1}} has 16 characters, and substr(8, 7) leaves {"a":1}. This holds
  // only while Acl() returns that wrapper without spaces or a trailing newline.
  const std::string acl_object = acl_document.substr(8, acl_document.size() - 9);  // inside {"data":...}
  return {
      {"lookup", {"lookup", id}, "GET", kPath, kAppliance, appliance},
      {"enable", {"enable", id}, "PATCH", kPath, kAppliance, appliance},
      {"disable shows no token", {"disable", id}, "PATCH", kPath, kWithToken, disabled},
      {"resetauth", {"resetauth", id}, "POST", kPath + "/authtoken", kWithToken,
       {{"id", id}, {"created", "2026-01-02T03:04:05Z"}, {"status", "disabled"}, {"auth_token", "new-token"}}},
      {"deregister", {"deregister", id}, "DELETE", kPath, "", {{"id", id}, {"deregistered", true}}},
      {"register", {"register", id}, "POST", "/alpha/appliances", kWithToken, {{"id", id}, {"auth_token", "new-token"}},
       201},
      {"passphrases", {"passphrases", id}, "GET", kPath + "/passphrases",
       R"({"data":[{"id":"one"},{"id":"two"},{"id":"three"}]})",
       {{"appliance_guid", id}, {"passphrase_ids", {"one", "two", "three"}}}},
      {"passphrase", {"passphrase", id, "pp"}, "GET", kPath + "/passphrases/pp",
       R"({"data":{"attributes":{"appliance_guid":")" + id +
           R"(","created":"now","passphrase":"s3cret words"},"id":"pp","type":"passphrase"}})",
       {{"id", "pp"}, {"appliance_guid", id}, {"passphrase", "s3cret words"}, {"created", "now"}}},
      {"genpassphrase", {"genpassphrase", id, "pp-1", "--auth-token", "own"}, "POST", kPath + "/passphrases",
       R"({"data":{"id":"pp-1-stored","type":"passphrase"}})", {{"appliance_guid", id}, {"id", "pp-1-stored"}}},
      {"lookupacl", {"lookupacl", id}, "GET", kPath + "/acl", R"({"data":[)" + acl_object + "]}",
       {{"appliance_guid", id}, {"acls", {acl}}}},
      {"lookupacl, none", {"lookupacl", id}, "GET", kPath + "/acl", R"({"data":[]})",
       {{"appliance_guid", id}, {"acls", json::array()}}},
      {"enableacl", {"enableacl", id}, "PATCH", kPath + "/acl", Acl("disabled"), acl},
      {"disableacl", {"disableacl", id}, "PATCH", kPath + "/acl", Acl("disabled"), acl},
      {"lookupnetworkacl, the same with -f", {"lookupnetworkacl", "-f", id}, "GET", kPath + "/acl/ip", Whitelist("[]"),
       {{"appliance_guid", id}, {"cidr_blocks", json::array()}}},
      {"updatenetworkacl", {"updatenetworkacl", id, "10.0.0.0/8;"}, "PUT", kPath + "/acl/ip",
       Whitelist(R"(["10.0.0.0/8",""])"), {{"appliance_guid", id}, {"cidr_blocks", {"10.0.0.0/8", ""}}}},
      {"auditlog, one page", {"auditlog", id}, "GET", kPath + "/audit-log?page=1&size=25",
       AuditPage(1, 1, {"aaaa"}),
       {{"id", "1"},
        {"appliance_guid", id},
        {"occurrence", "2026-01-02T03:04:05Z"},
        {"event_id", "7"},
        {"name", "aaaa"},
        {"details", "x"},
        {"description", "d"}}},
  };
}

// Selects JSON by flag, placed ahead of the command name; the failure test below selects it by
// environment variable, so both ways are run over the whole table.
TEST_F(Commands, JsonModePrintsOneObjectPerCommand) {
  for (const Row& row : SuccessRows()) {
    SCOPED_TRACE(row.name);
    server.Expect(row.method, row.path).Respond(row.status, {{"Content-Type", "application/vnd.api+json"}},
                                                row.response_body);
    std::vector<std::string> args = {"-o", "json"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto r = Quorctl(args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0], row.expected);
    EXPECT_EQ(r.err, ConfigLine()) << "the configuration line goes to standard error";
    // The trace is kept apart from both streams, which is why standard error can be compared whole
    // just above while tracing is on.
    EXPECT_NE(r.trace.find("> " + row.method + " https://"), std::string::npos) << r.trace;
  }
  // version makes no request.
  const auto v = Quorctl({"version", "--output=json"});
  EXPECT_EQ(v.exit_code, 0);
  // The inner json(...) makes the braces one object, so the vector holds a single element instead
  // of taking the pairs as its elements.
  EXPECT_EQ(JsonLines(v.out), std::vector<json>{json({{"version", "1.2.0"}, {"build", "df999"}})});
}

// Runs the table again with a 400 for every command. The expected error object is the same each
// time, so no command may add members of its own or print part of its success output first.
TEST_F(Commands, JsonModeFailuresAreObjectsAndExitOne) {
  const json not_valid = {{"error", {{"status", 400}, {"title", "Bad Request"}, {"detail", "Not valid"}}}};
  for (const Row& row : SuccessRows()) {
    SCOPED_TRACE(row.name);
    Answer(row.method, row.path, 400, ErrorBody(400, "Bad Request", "Not valid"));
    // The row's arguments go in unchanged, without -o, so the variable alone has to switch the
    // mode.
    const auto r = Quorctl(row.args, "", {{"QUORCTL_OUTPUT", "json"}});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(JsonLines(r.out), std::vector<json>{not_valid});
    EXPECT_EQ(r.err, ConfigLine());
  }

  // An answer the operation does not list keeps its status and error object;
  // no usable answer at all is status -1.
  Answer("PATCH", kPath, 403, ErrorBody(403, "Forbidden", "no"));
  const auto unlisted = JsonLines(Quorctl({"-o", "json", "enable", kId}).out);
  ASSERT_EQ(unlisted.size(), 1u);
  EXPECT_EQ(unlisted[0], json({{"error", {{"status", 403}, {"title", "Forbidden"}, {"detail", "no"}}}}));

  // Replaces the profile the fixture wrote, so later runs in this test no longer reach the
  // scripted server; keep this case last.
  home.Write(".quorctl.yaml", testsupport::TestProfile("https://127.0.0.1:1/alpha"));
  const auto refused = Quorctl({"-o", "json", "lookup", kId});
  EXPECT_EQ(refused.exit_code, 1);
  const auto lines = JsonLines(refused.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["error"]["status"], -1);
  EXPECT_NE(lines[0]["error"]["detail"].get<std::string>().find("127.0.0.1"), std::string::npos) << lines[0];
  // An attempt that got no answer is still traced, on a line that starts with "!" where a sent
  // request has ">".
  EXPECT_NE(refused.trace.find("! GET https://127.0.0.1:1/alpha/appliances/"), std::string::npos) << refused.trace;
}

// Usage, argument, UUID and profile failures keep status 255 and their texts,
// on standard error only.
TEST_F(Commands, JsonModeKeepsUsageFailuresOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    testsupport::Environment env = {};
  } cases[] = {
      {{"-o", "json", "lookup"}, "Missing appliance UUID argument."},
      {{"-o", "json", "lookup", "nope"}, "Unable to parse appliance UUID, received 'nope'"},
      {{"-o", "json", "lookup", kId, "--bogus"}, "unknown flag: --bogus"},
      {{"-o", "json", "lookup", kId, "--environment", "production"}, "Unconfigured environment \"production\""},
      {{"lookup", kId, "-o", "xml"}, "invalid argument \"xml\" for \"-o, --output\" flag: expected text or json"},
  };
  // No answer is scripted, as each case must stop before a request is made. The usage text checked
  // below is that of lookup, so a new case has to run lookup too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto r = Quorctl(c.args, "", c.env);
    EXPECT_EQ(r.exit_code, 255);
    const std::string shown = "Error: " + c.error + "\n";
    EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage:\n  quorctl lookup <APPLIANCE_ID> [flags]"), std::string::npos) << r.err;
    // A flag error comes before the mode is known; only then may the text repeat on standard output.
    if (c.args[0] == "-o") {
      // The first argument serves as the marker for this check: a case that puts a valid -o json
      // later in its arguments would not have its standard output looked at.
      EXPECT_EQ(r.out, "") << r.out;
    }
  }

  // A bad QUORCTL_OUTPUT is reported the same way.
  const auto bad = Quorctl({"version"}, "", {{"QUORCTL_OUTPUT", "yaml"}});
  // Even version, which needs neither arguments nor a request, refuses a bad value instead of
  // falling back to text.
  EXPECT_EQ(bad.exit_code, 255);
  EXPECT_NE(bad.err.find("Error: invalid value \"yaml\" for QUORCTL_OUTPUT: expected text or json\n"),
            std::string::npos)
      << bad.err;

  // The flag wins over the variable.
  const auto text = Quorctl({"version", "-o", "text"}, "", {{"QUORCTL_OUTPUT", "json"}});
  // In text mode the configuration line is on standard output, ahead of the result; in JSON mode
  // it moves to standard error.
  EXPECT_EQ(text.out, ConfigLine() + "Version: 1.2.0 (build: df999)\n");
}

// Leaves out --auth-token so that the command has to ask, and feeds the reply through standard
// input. The prompt must not mix with the JSON on standard output, and the token must reach the
// request header without its newline and stay out of the trace.
TEST_F(Commands, JsonModePromptsOnStandardError) {
  Answer("POST", kPath + "/passphrases", 200, R"({"data":{"id":"pp"}})");
  const auto r = Quorctl({"-o", "json", "genpassphrase", kId, "pp"}, "typed-token\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(JsonLines(r.out), std::vector<json>{json({{"appliance_guid", kId}, {"id", "pp"}})});
  EXPECT_EQ(r.err, ConfigLine() + "Appliance Auth Token: \n");
  EXPECT_EQ(server.Requests().back().Header("X-Auth-Token"), "typed-token");
  EXPECT_EQ(r.trace.find("typed-token"), std::string::npos) << r.trace;
}

// Every page without a prompt, with standard input at its end, over one
// connection; a failure on a later page is the last line.
TEST_F(Commands, AuditLogExportsEveryPageAsJsonLines) {
  const std::string page = kPath + "/audit-log?page=";
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 3, {"a1", "a2"}));
  Answer("GET", page + "2&size=25", 200, AuditPage(2, 3, {"b1"}));
  Answer("GET", page + "3&size=25", 200, AuditPage(3, 3, {"c1", "c2"}));
  const auto r = Quorctl({"auditlog", kId, "-o", "json"}, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = JsonLines(r.out);
  std::vector<std::string> names;
  // The "?" stands in for a line without a name, such as an error object, so it shows up as a
  // mismatch in the list below instead of throwing.
  for (const json& line : lines) names.push_back(line.value("name", "?"));
  EXPECT_EQ(names, (std::vector<std::string>{"a1", "a2", "b1", "c1", "c2"}));
  EXPECT_EQ(r.err, ConfigLine());
  // Counted before the second run, which is a new process and opens a connection of its own.
  EXPECT_EQ(server.Connections(), 1u);

  // The start date has to be repeated in the query of every page, not only the first. The entry
  // from page 1 stays printed when page 2 fails, so a script must look at the exit status and the
  // last line.
  Answer("GET", page + "1&size=25&start=2026-01-01", 200, AuditPage(1, 2, {"a1"}));
  Answer("GET", page + "2&size=25&start=2026-01-01", 403, ErrorBody(403, "Forbidden", "Not yours"));
  const auto failed = Quorctl({"auditlog", kId, "--start", "2026-01-01"}, "", {{"QUORCTL_OUTPUT", "json"}});
  EXPECT_EQ(failed.exit_code, 1);
  const auto got = JsonLines(failed.out);
  ASSERT_EQ(got.size(), 2u) << failed.out;
  EXPECT_EQ(got[0]["name"], "a1");
  EXPECT_EQ(got[1], json({{"error", {{"status", 403}, {"title", "Forbidden"}, {"detail", "Not yours"}}}}));
  EXPECT_EQ(failed.err, ConfigLine());

}

// The export follows the pages as text mode does, empty ones included, and a
// server whose pages never end stops it with an error object, never exit 0.
TEST_F(Commands, AuditLogExportCrossesEmptyPagesButNotEndlessOnes) {
  // Page 1 of 3 is empty here, and the export must still go on to pages 2 and 3.
  const std::string page = kPath + "/audit-log?page=";
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 3, {}));
  Answer("GET", page + "2&size=25", 200, AuditPage(2, 3, {"b1"}));
  Answer("GET", page + "3&size=25", 200, AuditPage(3, 3, {"c1"}));
  const auto crossed = Quorctl({"-o", "json", "auditlog", kId});
  EXPECT_EQ(crossed.exit_code, 0) << crossed.err;
  const auto entries = JsonLines(crossed.out);
  ASSERT_EQ(entries.size(), 2u) << crossed.out;
  EXPECT_EQ(entries[0]["name"], "b1");
  EXPECT_EQ(entries[1]["name"], "c1");

  // Page 2 answered as page 1 again: the page number does not advance.
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 5, {"a1"}));
  Answer("GET", page + "2&size=25", 200, AuditPage(1, 5, {"a1"}));
  const auto stuck = Quorctl({"-o", "json", "auditlog", kId});
  EXPECT_EQ(stuck.exit_code, 1);
  auto got = JsonLines(stuck.out);
  // Three lines: a1 from page 1, a1 again from the repeated page, and then the error. The repeated
  // page is printed before the export stops.
  ASSERT_EQ(got.size(), 3u) << stuck.out;
  EXPECT_EQ(got[2]["error"]["title"], "Audit log without end");
  EXPECT_EQ(got[2]["error"]["detail"], "The service answered page 1 after page 1; the audit log stops here.");

  // Empty pages that claim ever more: the bound on empty pages in a row.
  const std::size_t before = server.Requests().size();
  // One page more than the bound is scripted, because the export gives up on the empty page that
  // exceeds it: with a bound of 3, pages 1 to 4 would be requested.
  for (int p = 1; p <= cmd::kMaxEmptyAuditPagesInARow + 1; ++p)
    Answer("GET", page + std::to_string(p) + "&size=25", 200, AuditPage(p, 1000000, {}));
  const auto endless = Quorctl({"-o", "json", "auditlog", kId});
  EXPECT_EQ(endless.exit_code, 1);
  got = JsonLines(endless.out);
  ASSERT_EQ(got.size(), 1u) << endless.out;
  // Status 0, not -1: the server did answer every request, so this differs from a failed
  // connection.
  EXPECT_EQ(got[0]["error"]["status"], 0);
  EXPECT_EQ(got[0]["error"]["title"], "Audit log without end");
  EXPECT_EQ(server.Requests().size() - before, std::size_t(cmd::kMaxEmptyAuditPagesInARow) + 1);
}

// Each page reaches standard output, a pipe here, before the next is asked
// for. The trace is off: its lines would flush standard output on their way.
TEST_F(Commands, AuditLogExportWritesEachPageBeforeAskingForTheNext) {
  const std::string page = kPath + "/audit-log?page=";
  // Collects the child's standard output while it is still running, through the sink passed to
  // Quorctl; the callbacks below look into it when a request arrives.
  OutputSoFar shown;
  std::mutex mu;
  std::vector<bool> before;  // page 2, page 3: was the previous page out
  const auto previous_page_out = [&](const std::string& name) {
    // The name is captured by copy because the parameter is gone by the time the server calls
    // this; the rest is captured by reference and outlives the run. The wait happens before the
    // lock is taken, so the mutex only guards the vector.
    return [&, name] {
      const bool out = shown.WaitFor(name);
      std::lock_guard<std::mutex> lock(mu);
      before.push_back(out);
    };
  };
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 3, {"a1", "a2"}));
  // Waits for a2, the last entry of page 1, so the whole page must be out and not just its
  // beginning. The quotes are part of the search text and match the JSON string.
  Answer("GET", page + "2&size=25", 200, AuditPage(2, 3, {"b1"})).OnArrival(previous_page_out("\"a2\""));
  Answer("GET", page + "3&size=25", 200, AuditPage(3, 3, {"c1"})).OnArrival(previous_page_out("\"b1\""));
  const auto r = Quorctl({"-o", "json", "auditlog", kId}, "", {{"QUORCTL_DEBUG", ""}}, shown.Sink());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.trace, "");
  EXPECT_EQ(JsonLines(r.out).size(), 4u) << r.out;
  std::lock_guard<std::mutex> lock(mu);
  // Two results, for pages 2 and 3; page 1 has no page before it and gets no callback.
  EXPECT_EQ(before, (std::vector<bool>{true, true}));
}

// Server text in JSON: control characters escaped by the encoding, bytes
// that are not UTF-8 replaced, so the output is always valid UTF-8 JSON.
TEST_F(Commands, JsonModeCarriesAnyServerTextAsValidJson) {
  // The controls travel as JSON escapes, so they become real characters only once the tool parses
  // the answer, and it must escape them again when printing.
  server.Expect("GET", kPath).Respond(
      404, {{"Content-Type", "application/vnd.api+json"}},
      "{\"errors\":[{\"detail\":\"bell\\u0007 csi\\u009b\\n\\tID: forged\",\"status\":404,\"title\":\"T\"}]}");
  const auto r = Quorctl({"-o", "json", "lookup", kId});
  EXPECT_EQ(r.exit_code, 1);
  const auto lines = JsonLines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  // Parsing the output gives back the exact text, so the characters are escaped and not dropped.
  EXPECT_EQ(lines[0]["error"]["detail"], "bell\a csi\u009b\n\tID: forged");
  EXPECT_EQ(r.out.find('\a'), std::string::npos);
  // These two bytes are U+009B in UTF-8. JSON allows that character unescaped, so only an encoder
  // told to escape it passes this check and the next.
  EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos) << "C1 controls are escaped too";
  EXPECT_NE(r.out.find("\\u009b"), std::string::npos) << r.out;
}

// An empty value and "0" both count as off. Standard error is then empty altogether, since text
// mode prints the configuration line on standard output.
TEST_F(Commands, NothingIsTracedWithoutQuorctlDebug) {
  for (const char* off : {"", "0"}) {
    Answer("GET", kPath, 200, kAppliance);
    const auto r = Quorctl({"lookup", kId}, "", {{"QUORCTL_DEBUG", off}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.trace, "") << off;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
