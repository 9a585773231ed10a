// JSON mode keeps what the server said when it answers a status the command
// does not translate (a busy or broken service: 429, 500, 502, 503, 504): that
// status, and the first error of its error document or else its reason
// phrase. Status -1 stays for no answer and for an answer that could not be
// read; text mode keeps its texts byte for byte. In-process, stub client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/http.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/command_table.h"
#include "tests/testsupport/stub_client.h"

namespace {

using json = nlohmann::json;
using testsupport::commands::ErrorBody;
using testsupport::commands::kId;
using testsupport::commands::kPath;

const char* Reason(int status) {
  switch (status) {
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
  }
  return "";
}

// An answer with the reason phrase a server sends.
testsupport::Responder Answer(int status, const std::string& content_type, const std::string& body) {
  return [=](const runtime::HttpRequest&) -> support::Result<runtime::HttpResponse> {
    runtime::HttpResponse response;
    response.status_code = status;
    response.reason = Reason(status);
    response.headers = {{"Content-Type", content_type}};
    response.body = body;
    return response;
  };
}

// The bodies a busy or broken service answers with.
struct Body {
  const char* name;
  std::string content_type;
  std::string body;
  bool error_document;
};

std::vector<Body> Bodies() {
  return {
      {"an error document", "application/vnd.api+json", ErrorBody(0, "Busy", "Try again in a minute"), true},
      {"an HTML page", "text/html", "<html><body>502 Bad Gateway</body></html>", false},
      {"JSON that is no error document", "application/json", R"({"message":"overloaded"})", false},
      {"an empty errors list", "application/vnd.api+json", R"({"errors":[]})", false},
      {"no body", "application/json", "", false},
  };
}

// A command of each kind of reader: none for the status (lookup, deregister,
// enable), the route's default answer (register).
struct Command {
  std::vector<std::string> args;
  std::string method;
  std::string path;
};

std::vector<Command> Commands() {
  return {
      {{"lookup", kId}, "GET", kPath},
      {{"deregister", kId}, "DELETE", kPath},
      {{"enable", kId}, "PATCH", kPath},
      {{"register", kId}, "POST", "/alpha/appliances"},
  };
}

class JsonErrors : public cmdtest::CmdTest {
 protected:
  void SetUp() override {
    WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
    config_line = "Using config file: " + home.File(".quorctl.yaml") + "\n";
  }

  std::shared_ptr<testsupport::StubClient> Serve(const Command& c, testsupport::Responder answer, int times = 1) {
    auto stub = std::make_shared<testsupport::StubClient>();
    for (int i = 0; i < times; ++i) stub->Register(testsupport::MatchRequest(c.method, c.path), answer, c.method);
    http = stub;
    return stub;
  }

  std::string config_line;
};

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    lines.push_back(json::parse(out.substr(start, end - start), nullptr, false));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST_F(JsonErrors, AnUndocumentedStatusKeepsItsStatusTitleAndDetail) {
  for (const Command& c : Commands()) {
    for (int status : {429, 500, 502, 503, 504}) {
      for (const Body& b : Bodies()) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(status) + " with " + b.name);
        const json expected = b.error_document
                                  ? json{{"status", status}, {"title", "Busy"}, {"detail", "Try again in a minute"}}
                                  : json{{"status", status}, {"title", Reason(status)}, {"detail", ""}};
        auto stub = Serve(c, Answer(status, b.content_type, b.body));
        std::vector<std::string> args = {"-o", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const cmdtest::Outcome single = Quorctl(args);
        EXPECT_EQ(single.status, 1) << single.err;
        EXPECT_EQ(JsonLines(single.out), (std::vector<json>{json{{"error", expected}}}));
        EXPECT_EQ(single.err, config_line);
        stub->Verify();

        // A fleet line says the same, with its line and the attempts made.
        stub = Serve(c, Answer(status, b.content_type, b.body));
        args.insert(args.end() - 1, {"--retries", "0", "--yes", "--from", "-"});
        args.pop_back();
        const cmdtest::Outcome fleet = Quorctl(args, std::string(kId) + "\n");
        EXPECT_EQ(fleet.status, 1) << fleet.err;
        json line_error = expected;
        line_error["attempts"] = 1;
        // A busy answer is one a run may send again: the line says why it did not.
        if (status != 500) {
          line_error["retried"] = false;
          line_error["reason"] = c.method == "GET" || c.method == "PATCH" ? std::string("no retries left")
                                                                          : c.method + " is never sent twice";
        }
        EXPECT_EQ(JsonLines(fleet.out),
                  (std::vector<json>{json{{"line", 1}, {"args", {kId}}, {"error", line_error}}}));
        stub->Verify();
      }
    }
  }
}

// The status is the answer's, whatever the document claims; its texts are
// escaped like every other text of the service.
TEST_F(JsonErrors, TheAnswersStatusWinsAndItsTextsAreTerminalSafe) {
  Serve(Commands()[0], Answer(503, "application/vnd.api+json", ErrorBody(200, "Down\\u001b[2J", "bell\\u0007")));
  const cmdtest::Outcome r = Quorctl({"-o", "json", "lookup", kId});
  EXPECT_EQ(r.out, R"({"error":{"status":503,"title":"Down\u001b[2J","detail":"bell\u0007"}})"
                   "\n");
}

// register's route documents every error status: its error object's own
// status stands, as the text says it; only an object without one leaves the
// answer's.
TEST_F(JsonErrors, RegistersDefaultAnswerKeepsTheErrorsOwnStatus) {
  const Command reg = Commands()[3];
  Serve(reg, Answer(503, "application/vnd.api+json", ErrorBody(599, "Busy", "Later")));
  EXPECT_EQ(Quorctl({"-o", "json", "register", kId}).out,
            R"({"error":{"status":599,"title":"Busy","detail":"Later"}})"
            "\n");
  Serve(reg, Answer(503, "application/vnd.api+json", ErrorBody(0, "Busy", "Later")));
  EXPECT_EQ(Quorctl({"-o", "json", "register", kId}).out,
            R"({"error":{"status":503,"title":"Busy","detail":"Later"}})"
            "\n");
}

// No answer, or one that could not be read, stays -1 with the failure's text.
TEST_F(JsonErrors, NoAnswerOrAnUnreadableOneStaysMinusOne) {
  const Command lookup = Commands()[0];
  struct Case {
    const char* name;
    testsupport::Responder answer;
    std::string detail;
  } cases[] = {
      {"no answer", testsupport::ReplyError("connection refused"), "connection refused"},
      {"a translated status in a page nobody can read", Answer(404, "text/html", "<html></html>"),
       "no consumer: \"text/html\""},
      {"a translated status with a body that is no document", Answer(404, "application/json", "{\"errors\":7"),
       ""},
      // A captive portal's page: no answer of the service's to report.
      {"a success in a page nobody can read", Answer(200, "text/html", "<html>log in</html>"),
       "no consumer: \"text/html\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(lookup, c.answer);
    const cmdtest::Outcome r = Quorctl({"-o", "json", "lookup", kId});
    EXPECT_EQ(r.status, 1);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["error"]["status"], -1) << r.out;
    EXPECT_EQ(lines[0]["error"]["title"], "Unhandled error") << r.out;
    if (!c.detail.empty()) {
      EXPECT_EQ(lines[0]["error"]["detail"], c.detail) << r.out;
    }
  }
}

// Text mode shows the failure as it always has, document or not.
TEST_F(JsonErrors, TextModeKeepsItsTexts) {
  const std::string heading = std::string("Unable to look up appliance '") + kId + "'\n";
  Serve(Commands()[0], Answer(503, "application/vnd.api+json", ErrorBody(503, "Busy", "Later")));
  EXPECT_EQ(Quorctl({"lookup", kId}).out,
            config_line + heading +
                "\nError:\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetail: unknown error (status 503): "
                "&{Code:503 Message:Service Unavailable ContentType:application/vnd.api+json} \n");
  Serve(Commands()[0], Answer(502, "text/html", "<html></html>"));
  EXPECT_EQ(Quorctl({"lookup", kId}).out,
            config_line + heading + "\nError:\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetail: no consumer: \"text/html\"\n");
  // register's own failure text, from the route's default answer.
  Serve(Commands()[3], Answer(503, "application/vnd.api+json", ErrorBody(503, "Busy", "Later")));
  const cmdtest::Outcome reg = Quorctl({"register", kId});
  EXPECT_EQ(reg.status, 255);
  EXPECT_NE(reg.err.find("\tStatus: 503\n\tTitle: Busy\n\tDetails: Later\n"), std::string::npos) << reg.err;
  Serve(Commands()[3], Answer(503, "application/json", ""));
  const cmdtest::Outcome empty = Quorctl({"register", kId});
  EXPECT_NE(empty.err.find("\tStatus: -1\n\tTitle: Empty error response\n\tDetails: [POST /appliances][503]"),
            std::string::npos)
      << empty.err;
}

}  // namespace
