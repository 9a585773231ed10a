// Every command of the built binary, in text and in JSON mode, against a mock
// server that serves the API's contract document (tests/contract/openapi.yaml)
// behind a loopback TLS front. Nothing here was written with the client: the
// mock checks each request the tool sends against the document, and answers
// with the document's own examples, one per documented status of the
// command's endpoint (asked for with "Prefer: code=NNN" or "example=NAME").
// Each request must be free of violations, and each answer must be printed as
// the command promises.
//
// The mock is an npm package that scripts/contract-mock installs into the
// build tree; QUORCTL_CONTRACT_MOCK names its program (the contract stage of
// scripts/test sets it). Without it the suite is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testsupport/background_process.h"
#include "tests/testsupport/contract_front.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/profile.h"
#include "tests/testsupport/tempdir.h"

namespace {

using nlohmann::json;
using testsupport::ProcessResult;

// The appliance named on the command line, and the one in every example
// answer of the document: headings show the first, decoded answers the second.
constexpr const char* kArg = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kDoc = "9b2e4f7a-1c3d-4e5f-8a6b-7c8d9e0f1a2b";
const std::string kBase = "/alpha";
const std::string kItem = kBase + "/appliances/" + kArg;

// The error documents of the contract's examples, by the status asked for.
struct ErrorDoc {
  long long status;
  std::string title;
  std::string detail;
};

ErrorDoc DocumentedError(int code) {
  switch (code) {
    case 400: return {400, "Bad Request", "contract mock answer 400"};
    case 401: return {401, "Unauthorized", "contract mock answer 401"};
    case 403: return {403, "Forbidden", "contract mock answer 403"};
    case 404: return {404, "Not Found", "contract mock answer 404"};
    case 409: return {409, "Conflict", "contract mock answer 409"};
    default: return {599, "Default Error", "contract mock answer default"};  // the default answer
  }
}

std::string Block(const ErrorDoc& e) {
  return "\nError:\n\tStatus: " + std::to_string(e.status) + "\n\tTitle: " + e.title + "\n\tDetail: " + e.detail + "\n";
}

json ErrorJson(const ErrorDoc& e) {
  return {{"error", {{"status", e.status}, {"title", e.title}, {"detail", e.detail}}}};
}

// How a command reports a failure answer in text mode.
enum class Failure {
  kBlock,     // its heading (if any) and the error block; exit status 0
  kRegister,  // its own error text, returned as the command's error; 255
  kAuditLog,  // the error block, then the error's text returned; 255
};

// One command: its request, the statuses its endpoint documents, and what it
// prints for the endpoint's first success example.
struct Command {
  std::vector<std::string> args;
  std::string method;
  std::string path;                  // as sent, base path included
  std::optional<std::string> token;  // X-Auth-Token; nullopt: none at all
  std::vector<int> translated;       // error statuses printed from their error document
  // The documented 403 the operation does not translate: the response type's
  // text, which becomes the detail of an unhandled error ("" when none).
  std::string forbidden_type;
  std::string heading;
  Failure failure = Failure::kBlock;
  std::string text;
  std::vector<json> json_lines;
};

json Appliance(const std::string& status) {
  return {{"id", kDoc}, {"created", "2026-01-02T03:04:05Z"}, {"status", status}};
}

const std::string kDocAclPath = std::string("/appliances/") + kDoc + "/acl/ip";
json DocAcl(const std::string& status) {
  return {{"id", "ip_acl"}, {"status", status}, {"path", kDocAclPath}, {"appliance_guid", kDoc}};
}

std::string Details(const std::string& status, const std::string& token = "") {
  return std::string("Appliance Details:\n\tID: ") + kDoc + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: " + status +
         "\n" + (token.empty() ? "" : "\tAuth Token: " + token + "\n");
}

const std::string kAuditHeading = "Audit log entries:\n\n";
const std::string kPrompt = "Press enter to review the next set of results or enter 'Q' to quit.\n";

json AuditEntry(const std::string& id, const std::string& occurrence, const std::string& event,
                const std::string& name, const std::string& details, const std::string& description) {
  return {{"id", id},           {"appliance_guid", kDoc}, {"occurrence", occurrence}, {"event_id", event},
          {"name", name},       {"details", details},     {"description", description}};
}

std::vector<Command> Commands() {
  const std::string arg = kArg;
  const std::vector<int> standard = {400, 401, 403, 404};
  const std::vector<int> standard_but_403 = {400, 401, 404};
  return {
      {{"register", arg}, "POST", kBase + "/appliances", std::nullopt,
       // 302 and 500: any other status is the default answer with its error document.
       {400, 409, 302, 500}, "", "", Failure::kRegister,
       "Registration was successful, details found below.\n\tAuthToken: NEW-TOKEN-201\n",
       {{{"id", kDoc}, {"auth_token", "NEW-TOKEN-201"}}}},
      {{"deregister", arg}, "DELETE", kItem, "mfr-secret", standard, "", "", Failure::kBlock,
       "The appliance was successfully deregistered.\n", {{{"id", arg}, {"deregistered", true}}}},
      {{"lookup", arg}, "GET", kItem, "admin-secret", standard, "", "Unable to look up appliance '" + arg + "'\n",
       Failure::kBlock, Details("enabled"), {Appliance("enabled")}},
      {{"enable", arg}, "PATCH", kItem, "admin-secret", standard_but_403,
       "[PATCH /appliances/{guid}][403] patchAppliancesGuidForbidden", "Unable to enable appliance '" + arg + "'\n",
       Failure::kBlock, Details("disabled"), {Appliance("disabled")}},
      {{"disable", arg}, "PATCH", kItem, "admin-secret", standard_but_403,
       "[PATCH /appliances/{guid}][403] patchAppliancesGuidForbidden", "", Failure::kBlock, Details("disabled"),
       {Appliance("disabled")}},
      {{"resetauth", arg}, "POST", kItem + "/authtoken", "admin-secret", standard_but_403,
       "[POST /appliances/{guid}/authtoken][403] postAppliancesGuidAuthtokenForbidden", "", Failure::kBlock,
       Details("enabled", "NEW-TOKEN-RESET"),
       {{{"id", kDoc},
         {"created", "2026-01-02T03:04:05Z"},
         {"status", "enabled"},
         {"auth_token", "NEW-TOKEN-RESET"}}}},
      {{"passphrases", arg}, "GET", kItem + "/passphrases", "superadmin-secret", standard, "",
       "Unable to look up appliance '" + arg + "'\n", Failure::kBlock,
       "Passphrase IDs for " + arg + ":\n\t[1]: backup-2026\n\t[2]: disk-key\n",
       {{{"appliance_guid", arg}, {"passphrase_ids", {"backup-2026", "disk-key"}}}}},
      // The passphrase ID is one path segment, its blank and slash percent-encoded.
      {{"passphrase", arg, "disk key/2"}, "GET", kItem + "/passphrases/disk%20key%2F2", "superadmin-secret", standard,
       "", "Unable to look up appliance passphrase for '" + arg + "'\n", Failure::kBlock,
       "Appliance ID: " + arg +
           " Passphrase ID: disk key/2\nNote: This is sensitive data, please secure it appropriately!\n\tPassphrase: "
           "correct horse battery staple\n",
       {{{"id", "backup-2026"},
         {"appliance_guid", kDoc},
         {"passphrase", "correct horse battery staple"},
         {"created", "2026-01-02T03:04:05Z"}}}},
      {{"genpassphrase", arg, "backup-2027", "--auth-token", "appliance-secret"}, "POST", kItem + "/passphrases",
       "appliance-secret", {400, 401, 403, 404, 409}, "", "Unable to generate a new passphrase for '" + arg + "'\n",
       Failure::kBlock,
       "A passphrase was successfully generated, you may request it using the following ID.\nAppliance ID: " + arg +
           "\n\tPassphrase ID: backup-2026\n",
       {{{"appliance_guid", arg}, {"id", "backup-2026"}}}},
      {{"lookupacl", arg}, "GET", kItem + "/acl", "superadmin-secret", standard, "",
       "Unable to look up appliance '" + arg + "'\n", Failure::kBlock,
       "ACLs defined for appliance " + arg + ":\n\n[1]: ip_acl\n\tStatus: enabled\n\tPath: " + kDocAclPath + "\n",
       {{{"appliance_guid", arg}, {"acls", {DocAcl("enabled")}}}}},
      {{"enableacl", arg}, "PATCH", kItem + "/acl", "admin-secret", standard, "", "", Failure::kBlock,
       "Appliance Details:\n\tID: ip_acl\n\tStatus: disabled\n\tPath: " + kDocAclPath + "\n", {DocAcl("disabled")}},
      {{"disableacl", arg}, "PATCH", kItem + "/acl", "admin-secret", standard, "", "", Failure::kBlock,
       "Appliance Details:\n\tID: ip_acl\n\tStatus: disabled\n\tPath: " + kDocAclPath + "\n", {DocAcl("disabled")}},
      {{"lookupnetworkacl", arg}, "GET", kItem + "/acl/ip", "admin-secret", standard, "",
       "Unable to look up the network ACL for appliance '" + arg + "'\n", Failure::kBlock,
       "CIDR Blocks for " + arg + ":\n\t[1] 198.51.100.0/24\n\t[2] 203.0.113.0/24\n",
       {{{"appliance_guid", arg}, {"cidr_blocks", {"198.51.100.0/24", "203.0.113.0/24"}}}}},
      {{"updatenetworkacl", arg, "198.51.100.0/24;203.0.113.7"}, "PUT", kItem + "/acl/ip", "admin-secret", standard,
       "", "Unable to update the network ACL for appliance '" + arg + "'\n", Failure::kBlock,
       "CIDR Blocks for " + arg + ":\n\t[1] 10.0.0.0/8\n\t[2] 192.168.1.0/24\n",
       {{{"appliance_guid", arg}, {"cidr_blocks", {"10.0.0.0/8", "192.168.1.0/24"}}}}},
      {{"auditlog", arg}, "GET", kItem + "/audit-log", "admin-secret", standard, "", "", Failure::kAuditLog,
       kAuditHeading +
           "+----+----------------------+-------+--------------------+--------------------------------+----------------------+\n"
           "| ID |      OCCURRENCE      | EVENT |        NAME        |            DETAILS             |     DESCRIPTION      |\n"
           "+----+----------------------+-------+--------------------+--------------------------------+----------------------+\n"
           "|  1 | 2026-01-02T03:04:05Z |  1001 | appliance.register | registered by the manufacturer | Appliance registered |\n"
           "|  2 | 2026-01-02T04:05:06Z |  1003 | appliance.enable   | status set to enabled          | Appliance enabled    |\n"
           "+----+----------------------+-------+--------------------+--------------------------------+----------------------+\n",
       {AuditEntry("1", "2026-01-02T03:04:05Z", "1001", "appliance.register", "registered by the manufacturer",
                   "Appliance registered"),
        AuditEntry("2", "2026-01-02T04:05:06Z", "1003", "appliance.enable", "status set to enabled",
                   "Appliance enabled")}},
  };
}

// What one run shows in one mode.
struct Outcome {
  std::string out{};          // text mode: standard output after the configuration line
  std::vector<json> lines{};  // JSON mode: the lines of standard output
  int exit_code = 0;
  // Text mode: standard error starts with this ("": is empty); JSON mode:
  // standard error is the configuration line followed by this.
  std::string err_start{};
  std::size_t requests = 1;
};

// One run of the tool in both modes, with the answers asked of the mock.
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string method;
  std::string path;
  std::optional<std::string> token;
  std::vector<std::string> prefer;
  std::string input;  // standard input (the audit-log prompt)
  Outcome text;
  Outcome json_mode;
};

Outcome TextFailure(const Command& c, const ErrorDoc& e) {
  switch (c.failure) {
    case Failure::kBlock:
      return {.out = c.heading + Block(e)};
    case Failure::kRegister: {
      const std::string message =
          "There was an error while registering the specified appliance, see the following for more details.\n"
          "\tStatus: " +
          std::to_string(e.status) + "\n\tTitle: " + e.title + "\n\tDetails: " + e.detail + "\n";
      return {.out = message + "\n", .exit_code = 255, .err_start = "Error: " + message};
    }
    case Failure::kAuditLog: {
      const std::string message =
          "Request Error [" + std::to_string(e.status) + "] " + e.title + ": " + e.detail;
      return {.out = Block(e) + message + "\n", .exit_code = 255, .err_start = "Error: " + message + "\n"};
    }
  }
  return {};
}

// Each command's success answer and each of its documented failure answers.
std::vector<Case> StatusCases() {
  std::vector<Case> cases;
  for (const Command& c : Commands()) {
    auto add = [&](std::string name, std::vector<std::string> prefer, Outcome text, Outcome json_mode) {
      cases.push_back({c.args[0] + " " + name, c.args, c.method, c.path, c.token, std::move(prefer), "",
                       std::move(text), std::move(json_mode)});
    };
    add("success", {}, {.out = c.text}, {.lines = c.json_lines});
    for (int code : c.translated) {
      const ErrorDoc e = DocumentedError(code);
      add(std::to_string(code), {"code=" + std::to_string(code)}, TextFailure(c, e),
          {.lines = {ErrorJson(e)}, .exit_code = 1});
    }
    if (!c.forbidden_type.empty()) {
      const ErrorDoc e = {-1, "Unhandled error",
                          c.forbidden_type + "  &{Errors:[&{Detail:contract mock answer 403 Status:403 Title:Forbidden}]}"};
      // JSON mode reports the answer's own status and error object; the text stays as it was.
      const ErrorDoc said = {403, "Forbidden", "contract mock answer 403"};
      add("403 is not translated", {"code=403"}, TextFailure(c, e), {.lines = {ErrorJson(said)}, .exit_code = 1});
    }
  }
  return cases;
}

// Answers beyond each command's first example: the other examples of the
// document and the flags that change the request or the output.
std::vector<Case> ExampleCases() {
  const std::string arg = kArg;
  const std::string page1 =
      "+----+----------------------+-------+--------------------+---------+-------------+\n"
      "| ID |      OCCURRENCE      | EVENT |        NAME        | DETAILS | DESCRIPTION |\n"
      "+----+----------------------+-------+--------------------+---------+-------------+\n"
      "|  1 | 2026-01-02T03:04:05Z |  1001 | appliance.register | p1      | first page  |\n"
      "+----+----------------------+-------+--------------------+---------+-------------+\n";
  const std::string page2 =
      "+----+----------------------+-------+------------------+---------+-------------+\n"
      "| ID |      OCCURRENCE      | EVENT |       NAME       | DETAILS | DESCRIPTION |\n"
      "+----+----------------------+-------+------------------+---------+-------------+\n"
      "| 26 | 2026-01-03T03:04:05Z |  1003 | appliance.enable | p2      | second page |\n"
      "+----+----------------------+-------+------------------+---------+-------------+\n";
  const std::string page3 =
      "+----+----------------------+-------+-------------------+---------+-------------+\n"
      "| ID |      OCCURRENCE      | EVENT |       NAME        | DETAILS | DESCRIPTION |\n"
      "+----+----------------------+-------+-------------------+---------+-------------+\n"
      "| 51 | 2026-01-04T03:04:05Z |  1004 | appliance.disable | p3      | third page  |\n"
      "+----+----------------------+-------+-------------------+---------+-------------+\n";
  // An empty page: the rule lines and the header row only.
  const std::string empty_page =
      "+----+------------+-------+------+---------+-------------+\n"
      "| ID | OCCURRENCE | EVENT | NAME | DETAILS | DESCRIPTION |\n"
      "+----+------------+-------+------+---------+-------------+\n"
      "+----+------------+-------+------+---------+-------------+\n";
  const std::vector<json> three_pages = {
      AuditEntry("1", "2026-01-02T03:04:05Z", "1001", "appliance.register", "p1", "first page"),
      AuditEntry("26", "2026-01-03T03:04:05Z", "1003", "appliance.enable", "p2", "second page"),
      AuditEntry("51", "2026-01-04T03:04:05Z", "1004", "appliance.disable", "p3", "third page")};
  const std::vector<std::string> pages = {"example=page1of3", "example=page2of3", "example=page3of3"};
  const std::string audit = kItem + "/audit-log";
  return {
      {"lookup of an upper-case UUID in braces", {"lookup", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"}, "GET", kItem,
       "admin-secret", {"code=404"}, "", {.out = "Unable to look up appliance '" + arg + "'\n" + Block(DocumentedError(404))},
       {.lines = {ErrorJson(DocumentedError(404))}, .exit_code = 1}},
      // The default answer with a 2xx status: an answer the method cannot return as its success.
      {"register answered 200 by its default", {"register", arg}, "POST", kBase + "/appliances", std::nullopt,
       {"code=200"}, "",
       {.out = "There was an error while registering the specified appliance, see the following for more details.\n"
               "\tStatus: -1\n\tTitle: Unhandled error\n\tDetails: PostAppliances: unexpected success response: "
               "[POST /appliances][200] PostAppliances default  &{Errors:[&{Detail:contract mock answer default "
               "Status:599 Title:Default Error}]}\n\n",
        .exit_code = 255,
        .err_start = "Error: There was an error while registering the specified appliance"},
       {.lines = {{{"error",
                    {{"status", -1},
                     {"title", "Unhandled error"},
                     {"detail", "PostAppliances: unexpected success response: [POST /appliances][200] PostAppliances "
                                "default  &{Errors:[&{Detail:contract mock answer default Status:599 Title:Default "
                                "Error}]}"}}}}},
        .exit_code = 1}},
      {"passphrases without data", {"passphrases", arg}, "GET", kItem + "/passphrases", "superadmin-secret",
       {"example=minimal"}, "", {.out = "Passphrase IDs for " + arg + ":\n\tNo passphrases found.\n"},
       {.lines = {{{"appliance_guid", arg}, {"passphrase_ids", json::array()}}}}},
      {"lookupacl without data", {"lookupacl", arg}, "GET", kItem + "/acl", "superadmin-secret", {"example=minimal"},
       "", {.out = "ACLs defined for appliance " + arg + ":\n"},
       {.lines = {{{"appliance_guid", arg}, {"acls", json::array()}}}}},
      {"lookupnetworkacl -f with its own token", {"lookupnetworkacl", "-f", arg, "--auth-token", "appliance-secret"},
       "GET", kItem + "/acl/ip", "appliance-secret", {}, "",
       {.out = "CIDR Blocks for " + arg + ":\n\t198.51.100.0/24;203.0.113.0/24\n"},
       {.lines = {{{"appliance_guid", arg}, {"cidr_blocks", {"198.51.100.0/24", "203.0.113.0/24"}}}}}},
      {"genpassphrase with the token typed at the prompt", {"genpassphrase", arg, "backup-2027"}, "POST",
       kItem + "/passphrases", "typed-secret", {}, "typed-secret\n",
       {.out = "Appliance Auth Token: A passphrase was successfully generated, you may request it using the following "
               "ID.\nAppliance ID: " +
               arg + "\n\tPassphrase ID: backup-2026\n"},
       {.lines = {{{"appliance_guid", arg}, {"id", "backup-2026"}}}, .err_start = "Appliance Auth Token: \n"}},
      {"auditlog, three pages, with dates", {"auditlog", arg, "--start", "2026-01-01", "--end", "2026-01-31 23:59"},
       "GET", audit, "admin-secret", pages, "\n\n",
       {.out = kAuditHeading + page1 + kPrompt + kAuditHeading + page2 + kPrompt + kAuditHeading + page3,
        .requests = 3},
       {.lines = three_pages, .requests = 3}},
      // An empty first page whose counters say that two more follow: the
      // prompt asks; the JSON export goes on to the pages that follow.
      {"auditlog, an empty first page of three", {"auditlog", arg}, "GET", audit, "admin-secret",
       {"example=page1of3empty", "example=page2of3", "example=page3of3"}, "q\n",
       {.out = kAuditHeading + empty_page + kPrompt}, {.lines = {three_pages[1], three_pages[2]}, .requests = 3}},
  };
}

// The mock, its front and a home folder whose profile points at the front.
class Contract : public ::testing::Test {
 protected:
  struct World {
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::BackgroundProcess> mock;
    std::unique_ptr<testsupport::ContractFront> front;
    std::string skip;   // why the suite cannot run
  };
  static inline std::unique_ptr<World> world_;

  static void SetUpTestSuite() {
    world_ = std::make_unique<World>();
    const char* mock = std::getenv("QUORCTL_CONTRACT_MOCK");
    const char* document = std::getenv("QUORCTL_CONTRACT_DOCUMENT");
    if (!mock || !*mock) {
      world_->skip = "QUORCTL_CONTRACT_MOCK is not set: scripts/contract-mock installs the mock and prints its path";
      return;
    }
    ASSERT_TRUE(document && *document) << "QUORCTL_CONTRACT_DOCUMENT names the contract document (set by CTest)";
    const int port = testsupport::FreeLoopbackPort();
    // Static answers: the document's examples, so that every run prints the same.
    world_->mock = std::make_unique<testsupport::BackgroundProcess>(
        std::vector<std::string>{mock, "mock", "--host", "127.0.0.1", "--port", std::to_string(port), document},
        testsupport::BaseEnvironment(), world_->dir.File("mock.log"));
    // The mock reads and indexes the document first; on a loaded machine that takes a while.
    ASSERT_TRUE(world_->mock->WaitForPort(port, std::chrono::minutes(3)))
        << "the mock server did not start:\n" << world_->mock->Log();
    world_->front = std::make_unique<testsupport::ContractFront>(port, kBase);
    world_->dir.Write("home/.quorctl.yaml", testsupport::TestProfile("https://" + world_->front->host() + kBase, world_->front->ca_file()));
  }

  static void TearDownTestSuite() { world_.reset(); }

  void SetUp() override {
    if (!world_->skip.empty()) GTEST_SKIP() << world_->skip;
    ASSERT_NE(world_->front, nullptr);
  }

  static std::string ConfigLine() { return "Using config file: " + world_->dir.File("home/.quorctl.yaml") + "\n"; }

  static ProcessResult Quorctl(std::vector<std::string> args, bool json_mode, const std::string& input = "") {
    if (json_mode) args.insert(args.begin(), {"-o", "json"});
    return testsupport::RunQuorctl(args, {.home = world_->dir.File("home"),
                                          .secrets = testsupport::TestSecrets(),
                                          .options = {.stdin_text = input}});
  }

  // Runs the case in one mode and checks the exchanges with the mock.
  ProcessResult Run(const Case& c, bool json_mode, std::size_t requests) {
    world_->front->StartCase(c.prefer);
    const ProcessResult r = Quorctl(c.args, json_mode, c.input);
    const auto exchanges = world_->front->Exchanges();
    EXPECT_EQ(exchanges.size(), requests) << r.trace;
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
      const auto& x = exchanges[i];
      SCOPED_TRACE("request " + std::to_string(i + 1) + ": " + x.request.method + " " + x.request.path + "?" +
                   x.request.query);
      EXPECT_EQ(x.violations, "") << "the request breaks the contract";
      EXPECT_EQ(x.request.method, c.method);
      EXPECT_EQ(x.request.path, c.path);
      EXPECT_EQ(x.request.Header("X-Auth-Token"), c.token);
      // The mock answered what the case asked for.
      const std::string asked = x.prefer.starts_with("code=") ? x.prefer.substr(5) : "";
      if (asked.empty()) {
        EXPECT_EQ(x.status / 100, 2) << x.body;
      } else {
        EXPECT_EQ(std::to_string(x.status), asked) << x.body;
      }
    }
    return r;
  }
};

void CheckText(const ProcessResult& r, const Outcome& want, const std::string& config_line) {
  EXPECT_EQ(r.out, config_line + want.out);
  EXPECT_EQ(r.exit_code, want.exit_code) << r.err;
  if (want.err_start.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_TRUE(r.err.starts_with(want.err_start)) << r.err;
  }
}

void CheckJson(const ProcessResult& r, const Outcome& want, const std::string& config_line) {
  std::vector<json> lines;
  for (std::size_t start = 0; start < r.out.size();) {
    const std::size_t end = r.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "output does not end in a line feed: " << r.out;
    lines.push_back(json::parse(r.out.substr(start, end - start), nullptr, false));
    EXPECT_FALSE(lines.back().is_discarded()) << "not JSON: " << r.out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(lines, want.lines) << r.out;
  EXPECT_EQ(r.exit_code, want.exit_code) << r.err;
  EXPECT_EQ(r.err, config_line + want.err_start);
}

TEST_F(Contract, EveryCommandDecodesEveryDocumentedAnswer) {
  for (const Case& c : StatusCases()) {
    SCOPED_TRACE(c.name);
    CheckText(Run(c, false, c.text.requests), c.text, ConfigLine());
    CheckJson(Run(c, true, c.json_mode.requests), c.json_mode, ConfigLine());
  }
}

TEST_F(Contract, OtherExamplesAndFlags) {
  for (const Case& c : ExampleCases()) {
    SCOPED_TRACE(c.name);
    CheckText(Run(c, false, c.text.requests), c.text, ConfigLine());
    CheckJson(Run(c, true, c.json_mode.requests), c.json_mode, ConfigLine());
  }
}

// The check itself: blocks are sent as typed and the service judges them, so
// an empty block (a trailing ";") reaches the mock, which finds it breaks the
// contract's CIDR pattern and answers 400, printed like any refusal.
TEST_F(Contract, ARequestThatBreaksTheContractIsReported) {
  world_->front->StartCase({});
  const ProcessResult r = Quorctl({"updatenetworkacl", kArg, "198.51.100.0/24;"}, false);
  EXPECT_EQ(r.out, ConfigLine() + "Unable to update the network ACL for appliance '" + kArg + "'\n" +
                       Block(DocumentedError(400)));
  const auto exchanges = world_->front->Exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].request.body,
            R"({"data":{"attributes":{"cidr_blocks":["198.51.100.0/24",""]},"id":"ip_acl","type":"ip_acl"}})");
  EXPECT_NE(exchanges[0].violations.find("data.attributes.cidr_blocks.1"), std::string::npos)
      << exchanges[0].violations;
}

}  // namespace
