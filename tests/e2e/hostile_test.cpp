// The built binary against servers that lie, stall, send too much or send
// text meant to steer the operator's terminal. Every row ends the same way: a
// known exit status, a first line that says what happened, and not one raw
// control byte on standard output or standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testsupport/hostile_answers.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/raw_tls_server.h"
#include "tests/testsupport/tempdir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ProcessResult;

using namespace testsupport::hostile;

const std::string kPath = std::string("/alpha/appliances/") + kId;

class Hostile : public ::testing::Test {
 protected:
  testsupport::TempDir home;

  // The profile for the server at `host`, trusting the CA in `ca_file`.
  void WriteProfile(const std::string& host, const std::string& ca_file) {
    home.Write(".quorctl.yaml", ProfileYaml(host, ca_file));
  }

  ProcessResult Quorctl(const std::vector<std::string>& args, std::size_t address_space_limit = 0) {
    return testsupport::RunQuorctl(
        args, {.home = home.path(),
               .secrets = kTokens,
               // A hang guard only: the tool's own time-out is 30 seconds.
               .options = {.timeout = 120s, .address_space_limit = address_space_limit}});
  }

  std::string ConfigLine() const { return "Using config file: " + home.File(".quorctl.yaml"); }
};

// Every hostile answer against every command runs in-process
// (tests/cmd/hostile_test.cpp); through the binary, a few commands show that
// what reaches the real streams and the trace is as clean, in both modes.
TEST_F(Hostile, ErrorTextsReachNoStreamRaw) {
  const std::vector<std::string> through_binary = {"lookup", "register", "genpassphrase", "auditlog"};
  RunEveryPair(
      [&](const ServiceCommand& command) {
        return std::find(through_binary.begin(), through_binary.end(), command.args[0]) != through_binary.end();
      },
      [&](const std::vector<std::string>& args, const testsupport::RawTlsServer& server) {
        WriteProfile(server.host(), server.ca_file());
        return HostileRun{Quorctl(args), ConfigLine()};
      });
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
    WriteProfile(host, ca);
    return Quorctl({"lookup", kId});
  });
}

TEST_F(Hostile, RedirectsAreNotFollowedAndTheTokenStaysHome) {
  testsupport::LoopbackServer elsewhere;  // expects nothing: any request to it fails the test
  testsupport::LoopbackServer server(std::make_shared<const testsupport::TestPki>());
  server.Expect("GET", kPath).Respond(302, {{"Location", "https://" + elsewhere.host() + kPath}}, "moved");
  // Both servers' CAs are trusted: only the tool's own rule keeps it home.
  std::string pem;
  for (const std::string& file : {server.ca_file(), elsewhere.ca_file()}) {
    std::ifstream in(file);
    pem += std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string both = home.Write("both.pem", pem);
  WriteProfile(server.host(), both);
  const ProcessResult r = Quorctl({"lookup", kId});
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
    WriteProfile(server.host(), row.trust_other_ca ? other.ca_file() : server.ca_file());
    const ProcessResult r = Quorctl({"lookup", kId});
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
  WriteProfile(server.host(), server.ca_file());
  const ProcessResult r = Quorctl({"lookup", kId});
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
    WriteProfile(server.host(), server.ca_file());
    const ProcessResult r = Quorctl({"lookup", kId}, kLimit);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Appliance Details:\n\tID: " + std::string(kId) + "\n"), std::string::npos) << r.out;
    ExpectNothingRaw(r);
  }
  {  // An audit-log page of empty entries: refused, not built.
    testsupport::LoopbackServer server;
    server.Expect("GET", kPath + "/audit-log?page=1&size=25").Respond(200, json, fill(R"({"data":[)", "{},", "{}]}"));
    WriteProfile(server.host(), server.ca_file());
    const ProcessResult r = Quorctl({"auditlog", kId}, kLimit);
    EXPECT_EQ(r.exit_code, 255) << r.err;
    EXPECT_NE(r.out.find("\tTitle: Unhandled error\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("more than 100000 values"), std::string::npos) << r.out;
    ExpectNothingRaw(r);
  }
#endif
}

}  // namespace
