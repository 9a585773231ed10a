/*
 * Builds raw HTTP answers full of control characters and checks what each service command prints
 * for them. RunEveryPair() crosses Answers() with ServiceCommands() in text and JSON mode, gives
 * each run its own server, and hands the result to ExpectHandled(). That applies the stream checks
 * of ExpectNothingRaw() first and then the checks of the chosen mode.
 */
#include "tests/testsupport/hostile_answers.h"

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "support/termsafe.h"

namespace testsupport::hostile {

namespace {

// JSON mode: standard output is JSON Lines and nothing else; a failure is
// the error object and exit status 1.
void ExpectJsonLines(const ProcessResult& r, bool success_answer, const std::string& config_line) {
  // In JSON mode the configuration line moves to standard error, which must hold nothing else.
  EXPECT_EQ(r.err, config_line + "\n");
  ASSERT_FALSE(r.out.empty());
  // The loop below relies on this final line feed: without it the last find() would return npos,
  // and end + 1 would wrap to 0 and start over.
  ASSERT_EQ(r.out.back(), '\n');
  nlohmann::json last;
  for (std::size_t start = 0; start < r.out.size();) {
    const std::size_t end = r.out.find('\n', start);
    ASSERT_NO_THROW(last = nlohmann::json::parse(r.out.substr(start, end - start))) << r.out;
    start = end + 1;
  }
  // Only the last line decides between failure and success; the earlier ones just have to parse.
  if (last.contains("error")) {
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(last["error"]["status"].is_number_integer()) << last;
  } else {
    EXPECT_TRUE(success_answer) << r.out;
    EXPECT_EQ(r.exit_code, 0);
  }
}

}  // namespace

void ExpectNothingRaw(const ProcessResult& r) {
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(RawControl(r.out), "") << testing::PrintToString(r.out);
  EXPECT_EQ(RawControl(r.err), "") << testing::PrintToString(r.err);
  EXPECT_EQ(RawControl(r.trace), "") << testing::PrintToString(r.trace);
  for (const std::string& token : kTokens) {
    EXPECT_EQ(r.out.find(token), std::string::npos) << token;
    EXPECT_EQ(r.err.find(token), std::string::npos) << token;
    EXPECT_EQ(r.trace.find(token), std::string::npos) << token;
  }
  // Looks for a real line feed and tab. An escaped line feed may still leave "ID: forged" visible,
  // but in the middle of a line.
  EXPECT_EQ(r.out.find("\n\tID: forged"), std::string::npos) << r.out;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string ProfileYaml(const std::string& host, const std::string& ca_file) {
  return TestProfile("https://" + host + "/alpha", ca_file);
}

std::string RawControl(std::string_view text) {
  // Checking UTF-8 first lets the C1 test below look at pairs only: in valid text U+0080 to U+009F
  // are 0xC2 followed by 0x80 to 0x9F, so U+009B is C2 9B.
  if (auto bad = support::FindInvalidUTF8(text); bad != std::string_view::npos) {
    return "invalid UTF-8 at " + std::to_string(bad);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c0 = c < 0x20 && c != '\t' && c != '\n';
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c0 || c == 0x7F || c1) return "control byte at " + std::to_string(i);
  }
  return "";
}

std::string Raw(const std::string& status_line, const std::string& content_type, const std::string& body) {
  return "HTTP/1.1 " + status_line + "\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// An empty heading means that none is checked. register and auditlog are the commands that exit
// with 255 after a service failure; the others exit with 0.
std::vector<ServiceCommand> ServiceCommands() {
  const std::string id = kId;
  return {
      {{"lookup", id}, 0, "Unable to look up appliance '" + id + "'"},
      {{"enable", id}, 0, "Unable to enable appliance '" + id + "'"},
      {{"disable", id}, 0, ""},
      {{"resetauth", id}, 0, ""},
      {{"deregister", id}, 0, ""},
      {{"register", id}, 255, ""},
      {{"passphrases", id}, 0, "Unable to look up appliance '" + id + "'"},
      {{"passphrase", id, "pp"}, 0, "Unable to look up appliance passphrase for '" + id + "'"},
      {{"genpassphrase", id, "pp", "--auth-token", "own-token"}, 0, "Unable to generate a new passphrase for '" + id + "'"},
      {{"lookupacl", id}, 0, ""},
      {{"enableacl", id}, 0, ""},
      {{"disableacl", id}, 0, ""},
      {{"lookupnetworkacl", id}, 0, "Unable to look up the network ACL for appliance '" + id + "'"},
      {{"updatenetworkacl", id, "10.0.0.0/8"}, 0, "Unable to update the network ACL for appliance '" + id + "'"},
      {{"auditlog", id}, 255, ""},
  };
}

// Escapes inside the R"(...)" texts are JSON escapes, which turn into control characters only when
// the client parses the body; those in ordinary literals are raw bytes on the wire. The literal
// after \x9b is split because "31" would otherwise be read as more hex digits.
std::vector<Answer> Answers() {
  const std::string forged = R"(\u009b2J\r\n\tID: forged)";
  return {
      {"OSC 52 title, C1, CR and a forged line in the detail",
       Raw("404 Not Found", "application/vnd.api+json",
           R"({"errors":[{"detail":")" + forged + R"(","status":404,"title":"\u001b]52;c;cHduZWQ=\u0007"}]})"),
       "\\x1b]52;c;cHduZWQ=\\x07", ""},
      {"reason phrase with ESC and byte 0x9b",
       Raw("503 Busy\x1b[2J\x9b" "31m", "application/vnd.api+json", "{}"), "Busy\\x1b[2J\\x9b31m",
       "register"},  // its answer to any other status says "Empty error response"
      {"bytes that are not UTF-8 in the title",
       Raw("404 Not Found", "application/vnd.api+json",
           "{\"errors\":[{\"detail\":\"d\",\"status\":404,\"title\":\"\xff\x9b\x1b[2J\"}]}"),
       "invalid JSON", ""},
      {"control bytes in a success answer",
       Raw("200 OK", "application/vnd.api+json",
           R"({"data":{"attributes":{"status":"\u001b[31menabled\n\tID: forged","created":"\u009b"},"id":"x\u0007",)"
           R"("type":"appliance"}})"),
       "", ""},
  };
}

void ExpectHandled(const ProcessResult& r, const Answer& answer, const ServiceCommand& command, bool json,
                   const std::string& config_line, std::size_t requests) {
  // Exactly one request: a command must neither retry nor fail before it reaches the server.
  EXPECT_EQ(requests, 1u);
  ExpectNothingRaw(r);
  if (json) {
    ExpectJsonLines(r, answer.shown.empty(), config_line);
    return;
  }
  EXPECT_EQ(FirstLine(r.out), config_line);
  if (answer.shown.empty()) return;  // a success answer: each command prints what fits it
  EXPECT_EQ(r.exit_code, command.failure_status) << r.out << r.err;
  if (!command.heading.empty()) {
    // The line feed in front is the one that ends the configuration line, so the heading must fill
    // a line of its own.
    EXPECT_NE(r.out.find("\n" + command.heading + "\n"), std::string::npos) << r.out;
  }
  if (command.args[0] != answer.hidden_by) {
    EXPECT_NE((r.out + r.err).find(answer.shown), std::string::npos) << r.out << r.err;
  }
}

// When `take` accepts everything this makes 4 answers x 15 commands x 2 modes = 120 runs.
void RunEveryPair(const std::function<bool(const ServiceCommand&)>& take,
                  const std::function<HostileRun(const std::vector<std::string>& args, const RawTlsServer& server)>& run) {
  const auto pki = std::make_shared<const TestPki>();  // one key pair for every server
  for (const Answer& answer : Answers()) {
    for (const ServiceCommand& command : ServiceCommands()) {
      if (!take(command)) continue;
      SCOPED_TRACE(answer.name + ": " + command.args[0]);
      for (const bool json : {false, true}) {
        // A new server for each run keeps its request count to that run alone.
        RawTlsServer server(answer.raw, pki);
        std::vector<std::string> args = command.args;
        // The option goes into the copy, so command.args[0] is still the command's name when
        // ExpectHandled() compares it with hidden_by.
        if (json) args.insert(args.begin(), {"-o", "json"});
        const HostileRun r = run(args, server);
        EXPECT_FALSE(r.result.trace.empty()) << "the trace was on";
        ExpectHandled(r.result, answer, command, json, r.config_line, server.Requests().size());
      }
    }
  }
}

}  // namespace testsupport::hostile
