// The profile's trust in the curl client: a failed name check describes the
// certificate the server presented, terminal-safe; clients that share a
// session cache resume each other's sessions also when pins are checked.
#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/http.h"
#include "runtime/trust.h"
#include "sandbox/server.h"
#include "tests/testsupport/pki.h"
#include "tests/testsupport/raw_tls_server.h"

namespace {

using namespace std::chrono_literals;

runtime::HttpRequest Get(const std::string& host, const std::string& path) {
  runtime::HttpRequest request;
  request.url = "https://" + host + path;
  request.timeout = 10s;
  return request;
}

// The trust a profile naming `ca_file` and `pin` gives.
runtime::CurlOptions ProfileOptions(const std::string& ca_file, const std::string& pin = "") {
  support::TrustKeys keys;
  keys.cafile = ca_file;
  if (!pin.empty()) keys.pin = pin;
  auto trust = runtime::LoadProfileTrust(keys);
  EXPECT_TRUE(trust.ok()) << trust.err->Error();
  runtime::CurlOptions options;
  if (trust.ok()) runtime::ApplyProfileTrust(std::make_shared<const runtime::ProfileTrust>(trust.value), options);
  return options;
}

TEST(ProfileTrust, AFailedNameCheckDescribesTheCertificate) {
  const struct {
    std::string name;
    testsupport::TestPki::Shape shape;
    std::string want;
  } rows[] = {
      {"another host", {.common_name = "wrong.example", .names = "DNS:wrong.example,IP:10.0.0.1"},
       "(the server presented: subject CN=wrong.example,O=quorctl-sandbox; issuer CN=quorctl-sandbox throw-away CA,"
       "O=quorctl-sandbox; valid for DNS:wrong.example, IP:10.0.0.1; valid from "},
      {"a control character in the subject", {.common_name = "evil\x1b[2J", .names = "DNS:wrong.example"},
       "(the server presented: subject CN=evil\\1B[2J,O=quorctl-sandbox;"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto pki = std::make_shared<const testsupport::TestPki>(row.shape);
    testsupport::RawTlsServer server("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", pki);
    auto got = runtime::NewCurlClient(ProfileOptions(pki->ca_file()))->Do(Get(server.host(), "/ping"));
    ASSERT_FALSE(got.ok());
    const std::string text = got.err->Error();
    EXPECT_NE(text.find(row.want), std::string::npos) << text;
    EXPECT_NE(text.find(" GMT; pin sha256//"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    for (const std::string& request : server.Requests()) EXPECT_EQ(request, "");
  }
}

// What fleet workers rely on: a second client resumes the session of the
// first through the shared cache, pins or not; without the cache it cannot.
TEST(ProfileTrust, PinnedClientsShareTheirSessions) {
  sandbox::ServerOptions server_options;
  server_options.tokens = {"a", "s", "m"};
  auto server = sandbox::Server::Start(server_options);
  ASSERT_TRUE(server.ok()) << server.err->Error();
  auto& sandbox = *server.value;
  FILE* f = fopen(sandbox.pki()->cert_file().c_str(), "r");
  ASSERT_NE(f, nullptr);
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  fclose(f);
  ASSERT_NE(cert, nullptr);
  const std::string pin = runtime::PublicKeyPin(cert);
  X509_free(cert);

  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared cache" : "a cache each");
    const long before = sandbox.sessions_resumed();
    auto options = ProfileOptions(sandbox.ca_file(), pin);
    if (shared) options.sessions = runtime::NewSessionCache();
    for (int i = 0; i < 3; ++i) {
      auto got = runtime::NewCurlClient(options)->Do(Get(sandbox.host(), "/_sandbox/stats"));
      ASSERT_TRUE(got.ok()) << got.err->Error();
    }
    EXPECT_EQ(sandbox.sessions_resumed() - before, shared ? 2 : 0);
  }
}

}  // namespace
