// Every command of the built binary against a loopback HTTPS server: what it
// sends (method, path, query, token, body) and what the operator sees (stdout,
// stderr, exit status), for success and failure answers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/commands_fixture.h"
#include "tests/testsupport/pty.h"

namespace {

using namespace e2etest;

// One request, one answer, and what the command prints on standard output
// after the configuration line; it exits 0.
struct Exchange {
  std::string name;
  std::vector<std::string> args;
  std::string method;
  std::string path;  // raw path and query as the server sees them
  std::optional<std::string> token;  // X-Auth-Token; nullopt: no header at all
  std::string request_body;
  int status;
  std::string response_body;
  std::string out;
};

TEST_F(Commands, EachCommandSendsItsRequestAndPrintsTheAnswer) {
  const std::string id = kId;
  const std::vector<Exchange> cases = {
      {"lookup", {"lookup", id, "ignored"}, "GET", kPath, "admin-secret", "", 200, kAppliance,
       "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\n"},
      {"lookup 404", {"lookup", id}, "GET", kPath, "admin-secret", "", 404, kNotFound,
       "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"lookup 403 is the service's own error", {"lookup", id}, "GET", kPath, "admin-secret", "", 403,
       ErrorBody(403, "Forbidden", "Wrong role"),
       "Unable to look up appliance '" + id + "'\n\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: Wrong role\n"},
      {"enable", {"enable", id}, "PATCH", kPath, "admin-secret",
       R"({"data":{"attributes":{"status":"enabled"},"id":")" + id + R"(","type":"appliance"}})", 200, kAppliance,
       "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\n"},
      {"enable 404", {"enable", id}, "PATCH", kPath, "admin-secret",
       R"({"data":{"attributes":{"status":"enabled"},"id":")" + id + R"(","type":"appliance"}})", 404, kNotFound,
       "Unable to enable appliance '" + id + "'\n" + kNotFoundBlock},
      {"disable 404 has no heading", {"disable", id}, "PATCH", kPath, "admin-secret",
       R"({"data":{"attributes":{"status":"disabled"},"id":")" + id + R"(","type":"appliance"}})", 404, kNotFound,
       kNotFoundBlock},
      {"resetauth", {"resetauth", id}, "POST", kPath + "/authtoken", "admin-secret", "", 200, kWithToken,
       "Appliance Details:\n\tID: " + id +
           "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: disabled\n\tAuth Token: new-token\n"},
      {"resetauth 404", {"resetauth", id}, "POST", kPath + "/authtoken", "admin-secret", "", 404, kNotFound,
       kNotFoundBlock},
      {"lookup never shows a token", {"lookup", id}, "GET", kPath, "admin-secret", "", 200, kWithToken,
       "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: disabled\n"},
      {"deregister", {"deregister", id}, "DELETE", kPath, "mfr-secret", "", 200, "",
       "The appliance was successfully deregistered.\n"},
      {"deregister 404", {"deregister", id}, "DELETE", kPath, "mfr-secret", "", 404, kNotFound, kNotFoundBlock},
      {"register", {"register", id}, "POST", "/alpha/appliances", std::nullopt,
       R"({"data":{"id":")" + id + R"(","type":"appliance"}})", 201, kWithToken,
       "Registration was successful, details found below.\n\tAuthToken: new-token\n"},
      {"passphrases", {"passphrases", id, "ignored"}, "GET", kPath + "/passphrases", "superadmin-secret", "", 200,
       R"({"data":[{"id":"one"},{"id":"two","attributes":{"created":"x"}},{"id":"three"}]})",
       "Passphrase IDs for " + id + ":\n\t[1]: one\n\t[2]: two\n\t[3]: three\n"},
      {"passphrases none", {"passphrases", id}, "GET", kPath + "/passphrases", "superadmin-secret", "", 200,
       R"({"data":[]})", "Passphrase IDs for " + id + ":\n\tNo passphrases found.\n"},
      {"passphrases 404", {"passphrases", id}, "GET", kPath + "/passphrases", "superadmin-secret", "", 404,
       kNotFound, "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"passphrase", {"passphrase", id, "a b/c"}, "GET", kPath + "/passphrases/a%20b%2Fc", "superadmin-secret", "",
       200,
       R"({"data":{"attributes":{"appliance_guid":")" + id +
           R"(","created":"now","passphrase":"s3cret words"},"id":"a b/c","type":"passphrase"}})",
       "Appliance ID: " + id +
           " Passphrase ID: a b/c\nNote: This is sensitive data, please secure it appropriately!\n\tPassphrase: "
           "s3cret words\n"},
      {"passphrase 404", {"passphrase", id, "pp"}, "GET", kPath + "/passphrases/pp", "superadmin-secret", "", 404,
       kNotFound, "Unable to look up appliance passphrase for '" + id + "'\n" + kNotFoundBlock},
      {"genpassphrase with --auth-token", {"genpassphrase", id, "pp-1", "--auth-token", "appliance-token"}, "POST",
       kPath + "/passphrases", "appliance-token", R"({"data":{"id":"pp-1","type":"passphrase"}})", 200,
       R"({"data":{"attributes":{"appliance_guid":")" + id + R"("},"id":"pp-1-stored","type":"passphrase"}})",
       "A passphrase was successfully generated, you may request it using the following ID.\nAppliance ID: " + id +
           "\n\tPassphrase ID: pp-1-stored\n"},
      {"genpassphrase 409", {"genpassphrase", id, "pp-1", "--auth-token=t"}, "POST", kPath + "/passphrases", "t",
       R"({"data":{"id":"pp-1","type":"passphrase"}})", 409, ErrorBody(409, "Conflict", "Taken"),
       "Unable to generate a new passphrase for '" + id +
           "'\n\nError:\n\tStatus: 409\n\tTitle: Conflict\n\tDetail: Taken\n"},
      {"lookupacl", {"lookupacl", id}, "GET", kPath + "/acl", "superadmin-secret", "", 200,
       R"({"data":[{"attributes":{"appliance_guid":")" + id +
           R"(","path":"/p/1","status":"enabled"},"id":"ip_acl","type":"acl"},{"attributes":{"appliance_guid":")" +
           id + R"(","path":"/p/2","status":"disabled"},"id":"other","type":"acl"}]})",
       "ACLs defined for appliance " + id +
           ":\n\n[1]: ip_acl\n\tStatus: enabled\n\tPath: /p/1\n\n[2]: other\n\tStatus: disabled\n\tPath: /p/2\n"},
      {"lookupacl none", {"lookupacl", id}, "GET", kPath + "/acl", "superadmin-secret", "", 200, R"({"data":[]})",
       "ACLs defined for appliance " + id + ":\n"},
      {"enableacl", {"enableacl", id}, "PATCH", kPath + "/acl", "admin-secret",
       R"({"data":{"attributes":{"status":"enabled"},"id":"ip_acl","type":"acl"}})", 200, Acl("disabled"),
       "Appliance Details:\n\tID: ip_acl\n\tStatus: disabled\n\tPath: /acl/ip\n"},
      {"disableacl 404 has no heading", {"disableacl", id}, "PATCH", kPath + "/acl", "admin-secret",
       R"({"data":{"attributes":{"status":"disabled"},"id":"ip_acl","type":"acl"}})", 404, kNotFound,
       kNotFoundBlock},
      {"lookupnetworkacl", {"lookupnetworkacl", id}, "GET", kPath + "/acl/ip", "admin-secret", "", 200,
       Whitelist(R"(["198.51.100.1/24","209.0.113.1/24"])"),
       "CIDR Blocks for " + id + ":\n\t[1] 198.51.100.1/24\n\t[2] 209.0.113.1/24\n"},
      {"lookupnetworkacl -f", {"lookupnetworkacl", "-f", id}, "GET", kPath + "/acl/ip", "admin-secret", "", 200,
       Whitelist(R"(["198.51.100.1/24","209.0.113.1/24"])"),
       "CIDR Blocks for " + id + ":\n\t198.51.100.1/24;209.0.113.1/24\n"},
      {"lookupnetworkacl empty", {"lookupnetworkacl", id}, "GET", kPath + "/acl/ip", "admin-secret", "", 200,
       Whitelist("[]"), "CIDR Blocks for " + id + ":\n\tNone found.\n"},
      {"lookupnetworkacl empty -f", {"lookupnetworkacl", id, "--flatten"}, "GET", kPath + "/acl/ip",
       "admin-secret", "", 200, Whitelist("null"), "CIDR Blocks for " + id + ":\n\t\n"},
      {"lookupnetworkacl --auth-token", {"lookupnetworkacl", id, "--auth-token", "own"}, "GET", kPath + "/acl/ip",
       "own", "", 404, kNotFound, "Unable to look up the network ACL for appliance '" + id + "'\n" + kNotFoundBlock},
      {"lookupnetworkacl empty --auth-token", {"lookupnetworkacl", id, "--auth-token="}, "GET", kPath + "/acl/ip",
       "admin-secret", "", 200, Whitelist("[]"), "CIDR Blocks for " + id + ":\n\tNone found.\n"},
      {"updatenetworkacl", {"updatenetworkacl", id, "198.51.100.1/24;209.0.113.1/24;"}, "PUT", kPath + "/acl/ip",
       "admin-secret",
       R"({"data":{"attributes":{"cidr_blocks":["198.51.100.1/24","209.0.113.1/24",""]},"id":"ip_acl","type":"ip_acl"}})",
       200, Whitelist(R"(["10.0.0.0/8"])"), "CIDR Blocks for " + id + ":\n\t[1] 10.0.0.0/8\n"},
      {"updatenetworkacl 400", {"updatenetworkacl", id, "nonsense"}, "PUT", kPath + "/acl/ip", "admin-secret",
       R"({"data":{"attributes":{"cidr_blocks":["nonsense"]},"id":"ip_acl","type":"ip_acl"}})", 400,
       ErrorBody(400, "Bad Request", "Not a CIDR block: nonsense"),
       "Unable to update the network ACL for appliance '" + id +
           "'\n\nError:\n\tStatus: 400\n\tTitle: Bad Request\n\tDetail: Not a CIDR block: nonsense\n"},
      {"upper-case UUID in braces", {"lookup", "{6BA7B810-9DAD-41D1-80B4-00C04FD430C8}"}, "GET", kPath,
       "admin-secret", "", 404, kNotFound, "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"UUID without dashes", {"lookup", "6ba7b8109dad41d180b400c04fd430c8"}, "GET", kPath, "admin-secret", "", 404,
       kNotFound, "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"a line feed in a one-line field cannot forge a line", {"lookup", id}, "GET", kPath, "admin-secret", "", 200,
       R"({"data":{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled\n\tID: 00000000-0000-4000-8000-000000000000"},"id":")" +
           id + R"(","type":"appliance"}})",
       "Appliance Details:\n\tID: " + id +
           "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\\n\tID: 00000000-0000-4000-8000-000000000000\n"},
      {"server text with control characters is escaped", {"lookup", id}, "GET", kPath, "admin-secret", "", 404,
       ErrorBody(404, "Not\\u001b[2J Found", "bell\\u0007 and \\u009b31m"),
       "Unable to look up appliance '" + id +
           "'\n\nError:\n\tStatus: 404\n\tTitle: Not\\x1b[2J Found\n\tDetail: bell\\x07 and \\u009b31m\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.method, c.path, c.status, c.response_body);
    auto r = Quorctl(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, ConfigLine() + c.out);
    EXPECT_EQ(r.err, "");
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    const auto& sent = requests.back();
    EXPECT_EQ(sent.Header("X-Auth-Token"), c.token);
    EXPECT_EQ(sent.Header("Accept"), "application/json");
    EXPECT_EQ(sent.body, c.request_body);
    const std::optional<std::string> content_type =
        c.request_body.empty() ? std::nullopt : std::optional<std::string>("application/vnd.api+json");
    EXPECT_EQ(sent.Header("Content-Type"), content_type);
  }
}

TEST_F(Commands, UnlistedForbiddenAnswerIsAnUnhandledError) {
  Answer("PATCH", kPath, 403, ErrorBody(403, "Forbidden", "no"));
  auto r = Quorctl({"enable", kId});
  EXPECT_EQ(r.exit_code, 0);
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
  EXPECT_EQ(r.err.substr(0, r.err.find("Usage:")), "Error: " + text + "\n");

  Answer("POST", "/alpha/appliances", 500, ErrorBody(500, "Oops", "Server fell over"));
  auto d = Quorctl({"register", kId});
  EXPECT_EQ(d.exit_code, 255);
  EXPECT_NE(d.out.find("\tStatus: 500\n\tTitle: Oops\n\tDetails: Server fell over\n"), std::string::npos) << d.out;
}

TEST_F(Commands, GenpassphraseReadsTheTokenFromAPipe) {
  Answer("POST", kPath + "/passphrases", 200, R"({"data":{"id":"pp"}})");
  auto r = Quorctl({"genpassphrase", kId, "pp"}, "typed-token\nrest\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ConfigLine() +
                       "Appliance Auth Token: A passphrase was successfully generated, you may request it using the "
                       "following ID.\nAppliance ID: " +
                       kId + "\n\tPassphrase ID: pp\n");
  EXPECT_EQ(server.Requests().back().Header("X-Auth-Token"), "typed-token");
}

TEST_F(Commands, ConfiguredAndGivenTokensNeverAppearInOutput) {
  Answer("POST", kPath + "/passphrases", 401, ErrorBody(401, "Unauthorized", "bad token"));
  auto r = Quorctl({"genpassphrase", kId, "pp", "--auth-token", "very-secret-token"});
  Answer("GET", kPath, 500, "oops");
  auto s = Quorctl({"lookup", kId});
  for (const auto* run : {&r, &s}) {
    for (const char* secret : {"very-secret-token", "admin-secret", "superadmin-secret", "mfr-secret"}) {
      EXPECT_EQ(run->out.find(secret), std::string::npos) << run->out;
      EXPECT_EQ(run->err.find(secret), std::string::npos) << run->err;
    }
  }
  EXPECT_NE(s.out.find("Status: -1\n\tTitle: Unhandled error\n\tDetail: unknown error (status 500)"),
            std::string::npos)
      << s.out;
}

// genpassphrase asking for the token at a real (pseudo-)terminal.
TEST_F(Commands, TokenPromptAtATerminal) {
  auto env = testsupport::BaseEnvironment();
  env["HOME"] = home.path();
  env["SSL_CERT_FILE"] = server.ca_file();
  // Everything the child needs is made before it forks: the test has threads.
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = testsupport::QuorctlBinary(), command = "genpassphrase", id = kId, pp = "pp";
  std::vector<char*> argv{binary.data(), command.data(), id.data(), pp.data(), nullptr};
  const std::string dir = home.path();
  const auto run = [&] {
    if (chdir(dir.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    _exit(127);
  };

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
  auto r = Quorctl({"auditlog", kId}, "\nx\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt + "Audit log entries:\n\n" +
                       Table({"bbbb"}) + kPrompt + "Audit log entries:\n\n" + Table({"cccc"}));
  EXPECT_EQ(server.Connections(), 1u);  // all pages over one connection

  // "Q" after the first page ends the run without asking for page 2.
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 3, {"aaaa"}));
  auto q = Quorctl({"auditlog", kId}, "Q\n");
  EXPECT_EQ(q.exit_code, 0);
  EXPECT_EQ(q.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt);

  // The end of input instead of an answer.
  Answer("GET", page + "1&size=25", 200, AuditPage(1, 2, {"aaaa"}));
  auto eof = Quorctl({"auditlog", kId}, "");
  EXPECT_EQ(eof.exit_code, 255);
  EXPECT_EQ(eof.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt +
                         "Unable to read user input, aborting!\n");

  // An empty log: the header row alone, no prompt.
  Answer("GET", page + "1&size=25&start=2026-01-01+00%3A00", 200, R"({"data":[],"meta":{}})");
  auto empty = Quorctl({"auditlog", kId, "--start", "2026-01-01 00:00"});
  EXPECT_EQ(empty.exit_code, 0);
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
  EXPECT_EQ(failed.out, ConfigLine() + "Audit log entries:\n\n" + Table({"aaaa"}) + kPrompt +
                            "\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: Not yours\n" + text + "\n");
  EXPECT_EQ(failed.err.substr(0, failed.err.find('\n')), "Error: " + text);
}

}  // namespace
