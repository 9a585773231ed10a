// The built binary against servers that lie, stall, send too much or send
// text meant to steer the operator's terminal. Every row ends the same way: a
// known exit status, a first line that says what happened, and not one raw
// control byte on standard output or standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/termsafe.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/raw_tls_server.h"
#include "tests/testsupport/tempdir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ProcessResult;

constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
const std::string kPath = std::string("/alpha/appliances/") + kId;
const std::string kTokens[] = {"admin-secret", "superadmin-secret", "mfr-secret"};

// What would reach the terminal raw: C0 controls other than tab and line
// feed, DEL, C1 controls and bytes that are not UTF-8. Empty when clean.
std::string RawControl(std::string_view text) {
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

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every command that calls the service, and the status it exits with after a
// service failure.
struct ServiceCommand {
  std::vector<std::string> args;
  int failure_status;
  std::string heading;  // the first line after the configuration line
};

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

std::string Raw(const std::string& status_line, const std::string& content_type, const std::string& body) {
  return "HTTP/1.1 " + status_line + "\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class Hostile : public ::testing::Test {
 protected:
  testsupport::TempDir home;

  void WriteProfile(const std::string& host) {
    home.Write(".quorctl.yaml", "development:\n  dsn: https://" + host + "/alpha\n  admintoken: " + kTokens[0] +
                                    "\n  superadmintoken: " + kTokens[1] + "\n  mfrtoken: " + kTokens[2] + "\n");
  }

  ProcessResult Quorctl(const std::vector<std::string>& args, const std::string& ca_file,
                        std::size_t address_space_limit = 0) {
    return testsupport::RunQuorctl(
        args, {.home = home.path(),
               .ca_file = ca_file,
               .secrets = {std::begin(kTokens), std::end(kTokens)},
               // A hang guard only: the tool's own time-out is 30 seconds.
               .options = {.timeout = 120s, .address_space_limit = address_space_limit}});
  }

  std::string ConfigLine() const { return "Using config file: " + home.File(".quorctl.yaml"); }

  // Nothing raw on either stream, no configured token anywhere, no forged line.
  void ExpectNothingRaw(const ProcessResult& r) {
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(RawControl(r.out), "") << testing::PrintToString(r.out);
    EXPECT_EQ(RawControl(r.err), "") << testing::PrintToString(r.err);
    EXPECT_EQ(RawControl(r.trace), "") << testing::PrintToString(r.trace);
    for (const std::string& token : kTokens) {
      EXPECT_EQ(r.out.find(token), std::string::npos) << token;
      EXPECT_EQ(r.err.find(token), std::string::npos) << token;
    }
    EXPECT_EQ(r.out.find("\n\tID: forged"), std::string::npos) << r.out;
  }

  // JSON mode: standard output is JSON Lines and nothing else; a failure is
  // the error object and exit status 1.
  void ExpectJsonLines(const ProcessResult& r, bool success_answer) {
    EXPECT_EQ(r.err, ConfigLine() + "\n");
    ASSERT_FALSE(r.out.empty());
    ASSERT_EQ(r.out.back(), '\n');
    nlohmann::json last;
    for (std::size_t start = 0; start < r.out.size();) {
      const std::size_t end = r.out.find('\n', start);
      ASSERT_NO_THROW(last = nlohmann::json::parse(r.out.substr(start, end - start))) << r.out;
      start = end + 1;
    }
    if (last.contains("error")) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_TRUE(last["error"]["status"].is_number_integer()) << last;
    } else {
      EXPECT_TRUE(success_answer) << r.out;
      EXPECT_EQ(r.exit_code, 0);
    }
  }
};

// Error answers whose texts carry terminal escapes: an OSC 52 clipboard write,
// C1 controls, CR, a line feed that would forge a line, a reason phrase with
// ESC and a raw 0x9b, and bytes that are not UTF-8.
TEST_F(Hostile, ErrorTextsReachNoStreamRaw) {
  const std::string forged = R"(\u009b2J\r\n\tID: forged)";
  struct Answer {
    std::string name;
    std::string raw;
    std::string shown;  // a piece of what the operator sees, escaped
    std::string hidden_by = "";  // a command that reports this answer without that piece
  } answers[] = {
      {"OSC 52 title, C1, CR and a forged line in the detail",
       Raw("404 Not Found", "application/vnd.api+json",
           R"({"errors":[{"detail":")" + forged + R"(","status":404,"title":"\u001b]52;c;cHduZWQ=\u0007"}]})"),
       "\\x1b]52;c;cHduZWQ=\\x07"},
      {"reason phrase with ESC and byte 0x9b",
       Raw("503 Busy\x1b[2J\x9b" "31m", "application/vnd.api+json", "{}"), "Busy\\x1b[2J\\x9b31m",
       "register"},  // its answer to any other status says "Empty error response"
      {"bytes that are not UTF-8 in the title",
       Raw("404 Not Found", "application/vnd.api+json",
           "{\"errors\":[{\"detail\":\"d\",\"status\":404,\"title\":\"\xff\x9b\x1b[2J\"}]}"),
       "invalid JSON"},
      {"control bytes in a success answer",
       Raw("200 OK", "application/vnd.api+json",
           R"({"data":{"attributes":{"status":"\u001b[31menabled\n\tID: forged","created":"\u009b"},"id":"x\u0007",)"
           R"("type":"appliance"}})"),
       ""},
  };
  for (const Answer& answer : answers) {
    for (const ServiceCommand& command : ServiceCommands()) {
      SCOPED_TRACE(answer.name + ": " + command.args[0]);
      for (const bool json : {false, true}) {
        testsupport::RawTlsServer server(answer.raw);
        WriteProfile(server.host());
        std::vector<std::string> args = command.args;
        if (json) args.insert(args.begin(), {"-o", "json"});
        const ProcessResult r = Quorctl(args, server.ca_file());
        EXPECT_EQ(server.Requests().size(), 1u);
        ExpectNothingRaw(r);
        if (json) {
          ExpectJsonLines(r, answer.shown.empty());
          continue;
        }
        EXPECT_EQ(FirstLine(r.out), ConfigLine());
        if (answer.shown.empty()) continue;  // a success answer: each command prints what fits it
        EXPECT_EQ(r.exit_code, command.failure_status) << r.out << r.err;
        if (!command.heading.empty()) {
          EXPECT_NE(r.out.find("\n" + command.heading + "\n"), std::string::npos) << r.out;
        }
        if (command.args[0] != answer.hidden_by) {
          EXPECT_NE((r.out + r.err).find(answer.shown), std::string::npos) << r.out << r.err;
        }
      }
    }
  }
}

// One command (lookup) against servers that misbehave below the documents.
struct TransportRow {
  std::string name;
  std::function<void(testsupport::LoopbackServer&)> script;
  std::string detail_has;  // in the "Detail:" line of the error block
};

void RunTransportRows(const std::vector<TransportRow>& rows,
                      const std::function<ProcessResult(const std::string& host, const std::string& ca)>& run) {
  for (const TransportRow& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::LoopbackServer server;
    row.script(server);
    const ProcessResult r = run(server.host(), server.ca_file());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string block_start = "Unable to look up appliance '" + std::string(kId) + "'\n\nError:\n\tStatus: -1\n";
    EXPECT_NE(r.out.find(block_start + "\tTitle: Unhandled error\n\tDetail: "), std::string::npos) << r.out;
    const std::string detail = r.out.substr(r.out.find("\tDetail: ") + 9);
    EXPECT_NE(detail.find(row.detail_has), std::string::npos) << detail;
    EXPECT_EQ(detail.find('\n'), detail.size() - 1) << "one line";
    EXPECT_EQ(RawControl(r.out), "");
    EXPECT_EQ(RawControl(r.err), "");
  }
}

TEST_F(Hostile, BodiesThatLieOrNeverEnd) {
  const auto json = testsupport::HeaderList{{"Content-Type", "application/vnd.api+json"}};
  const std::vector<TransportRow> rows = {
      {"deep nesting", [&](auto& s) { s.Expect("GET", kPath).Respond(200, json, R"({"data":)" + std::string(100000, '[')); },
       "deeper than 512"},
      {"endless chunked body", [](auto& s) { s.Expect("GET", kPath).Respond(200).StreamEndlessChunked(); },
       "response body exceeds the 4 MiB limit"},
      {"endless body with a huge length", [](auto& s) { s.Expect("GET", kPath).Respond(200).StreamEndlessWithLength(1ull << 40); },
       "response body exceeds the 4 MiB limit"},
      {"length that lies", [&](auto& s) { s.Expect("GET", kPath).Respond(200, json, std::string(1000, ' ')).HangUpAfter(10); },
       "transfer closed"},
      {"too many values kept", [&](auto& s) {
         std::string many = R"({"data":{"links":{)";
         for (int i = 0; i < 200000; ++i) many += "\"" + std::to_string(i) + "\":\"\",";
         s.Expect("GET", kPath).Respond(200, json, many + R"("x":""}}})");
       },
       "more than 100000 values"},
  };
  RunTransportRows(rows, [&](const std::string& host, const std::string& ca) {
    WriteProfile(host);
    return Quorctl({"lookup", kId}, ca);
  });
}

TEST_F(Hostile, RedirectsAreNotFollowedAndTheTokenStaysHome) {
  testsupport::LoopbackServer elsewhere;  // expects nothing: any request to it fails the test
  testsupport::LoopbackServer server(std::make_shared<const testsupport::TestPki>());
  server.Expect("GET", kPath).Respond(302, {{"Location", "https://" + elsewhere.host() + kPath}}, "moved");
  WriteProfile(server.host());
  // Both servers' CAs are trusted: only the tool's own rule keeps it home.
  std::string pem;
  for (const std::string& file : {server.ca_file(), elsewhere.ca_file()}) {
    std::ifstream in(file);
    pem += std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string both = home.Write("both.pem", pem);
  const ProcessResult r = Quorctl({"lookup", kId}, both);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\tStatus: -1\n\tTitle: Unhandled error\n"), std::string::npos) << r.out;
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(elsewhere.Requests().empty());
  ExpectNothingRaw(r);
}

TEST_F(Hostile, CertificatesThatDoNotProveTheHost) {
  struct Row {
    std::string name;
    testsupport::TestPki::Shape shape;
    bool trust_other_ca;
    std::string detail_has = "";
  } rows[] = {
      {"certificate for another host", {.common_name = "wrong.example", .names = "DNS:wrong.example"}, false},
      {"expired certificate", {.valid_for_seconds = 60}, false},
      {"certificate from a CA nobody trusts", {}, true},
      // The TLS library alone would take the common name when there are no subjectAltName entries.
      {"certificate whose only proof of the address is its common name", {.common_name = "127.0.0.1", .names = ""},
       false, "the server's certificate does not name 127.0.0.1 in its subjectAltName entries"},
  };
  const testsupport::TestPki other;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The server is never reached past the handshake: no script to verify.
    testsupport::RawTlsServer server(Raw("200 OK", "application/vnd.api+json", "{}"),
                                     std::make_shared<const testsupport::TestPki>(row.shape));
    WriteProfile(server.host());
    const ProcessResult r = Quorctl({"lookup", kId}, row.trust_other_ca ? other.ca_file() : server.ca_file());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(FirstLine(r.out.substr(r.out.find('\n') + 1)), "Unable to look up appliance '" + std::string(kId) + "'");
    EXPECT_NE(r.out.find("\tStatus: -1\n\tTitle: Unhandled error\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(row.detail_has), std::string::npos) << r.out;
    // The host name is checked once the handshake is done: a connection may
    // be recorded, but not one byte of a request on it.
    for (const std::string& request : server.Requests()) EXPECT_EQ(request, "") << "sent over an unproven connection";
    ExpectNothingRaw(r);
  }
}

// The certificate of the row above, with the address among its
// subjectAltName entries, is good: the request goes out and is answered.
TEST_F(Hostile, TheSameCertificateWithTheAddressInItsSubjectAltNameIsAccepted) {
  const std::string appliance = std::string(R"({"data":{"attributes":{"created":"c","status":"enabled"},"id":")") +
                                kId + R"(","type":"appliance"}})";
  testsupport::RawTlsServer server(Raw("200 OK", "application/vnd.api+json", appliance),
                                   std::make_shared<const testsupport::TestPki>(
                                       testsupport::TestPki::Shape{.common_name = "127.0.0.1", .names = "IP:127.0.0.1"}));
  WriteProfile(server.host());
  const ProcessResult r = Quorctl({"lookup", kId}, server.ca_file());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ConfigLine() + "\nAppliance Details:\n\tID: " + kId + "\n\tCreated: c\n\tStatus: enabled\n");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.Requests()[0].starts_with("GET " + kPath + " HTTP/1.1\r\n")) << server.Requests()[0];
  ExpectNothingRaw(r);
}

// Stalls that only the request time-out ends: tests/cmd/stall_test.cpp, in-process
// with a shortened time-out.

// A body as large as accepted, of the shapes that cost most to read, fits in
// a small address space: the child gets a clean answer or a clean error.
TEST_F(Hostile, WideBodiesFitInASmallAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#else
  constexpr std::size_t kLimit = std::size_t{256} << 20;
  constexpr std::size_t kBody = (std::size_t{4} << 20) - 64;
  const auto json = testsupport::HeaderList{{"Content-Type", "application/vnd.api+json"}};
  auto fill = [](std::string head, std::string_view piece, std::string_view tail) {
    while (head.size() + piece.size() + tail.size() < kBody) head += piece;
    return head + std::string(tail);
  };

  {  // Tiny values under a member nobody reads: the answer is read and printed.
    testsupport::LoopbackServer server;
    server.Expect("GET", kPath).Respond(
        200, json, fill(R"({"data":{"attributes":{"status":"enabled"},"id":")" + std::string(kId) + R"(","junk":[)", "0,", "0]}}"));
    WriteProfile(server.host());
    const ProcessResult r = Quorctl({"lookup", kId}, server.ca_file(), kLimit);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Appliance Details:\n\tID: " + std::string(kId) + "\n"), std::string::npos) << r.out;
    ExpectNothingRaw(r);
  }
  {  // An audit-log page of empty entries: refused, not built.
    testsupport::LoopbackServer server;
    server.Expect("GET", kPath + "/audit-log?page=1&size=25").Respond(200, json, fill(R"({"data":[)", "{},", "{}]}"));
    WriteProfile(server.host());
    const ProcessResult r = Quorctl({"auditlog", kId}, server.ca_file(), kLimit);
    EXPECT_EQ(r.exit_code, 255) << r.err;
    EXPECT_NE(r.out.find("\tTitle: Unhandled error\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("more than 100000 values"), std::string::npos) << r.out;
    ExpectNothingRaw(r);
  }
#endif
}

}  // namespace
