// The profile's trust against the sandbox: its cafile wins over a wrong
// SSL_CERT_FILE, a service that asks for client certificates is reached with
// the profile's and refused without, and pins let through only the key they
// name. A refused server handled no request and is described in the detail.
#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "runtime/trust.h"
#include "sandbox/profile.h"
#include "tests/testsupport/pki.h"
#include "tests/testsupport/sandbox_quorctl_fixture.h"

namespace sandboxtest {
namespace {

// The pin of the first certificate of a PEM file.
std::string PinOf(const std::string& cert_file) {
  std::unique_ptr<FILE, decltype(&fclose)> f(fopen(cert_file.c_str(), "r"), fclose);
  if (!f) return "";
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr), X509_free);
  return cert ? runtime::PublicKeyPin(cert.get()) : "";
}

sandbox::ProfileTrust CaOnly(const std::string& ca_file) {
  sandbox::ProfileTrust trust;
  trust.cafile = ca_file;
  return trust;
}

class TrustTest : public QuorctlTest {
 protected:
  // The profile with the sandbox's tokens, `trust` and `more` keys.
  void Profile(const sandbox::ProfileTrust& trust, const std::map<std::string, std::string>& more = {}) {
    ASSERT_EQ(sandbox::WriteProfile(config_, server_->url(), kTokens, sandbox::Existing::kReplace, trust), nullptr);
    std::ofstream out(config_, std::ios::app);
    for (const auto& [key, value] : more) out << "  " << key << ": '" << value << "'\n";
  }

  std::int64_t Arrived() { return Call("GET", "/_sandbox/stats", kTokens.admin).doc["meta"]["requests"]["arrived"]; }

  // A lookup that must fail before any request reaches the server; its text.
  std::string Refused() {
    const std::int64_t before = Arrived();
    const auto r = Run({"lookup", NewGuid()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\tStatus: -1\n\tTitle: Unhandled error\n"), std::string::npos) << r.out;
    EXPECT_EQ(Arrived(), before) << "the server handled a request";
    return r.out;
  }

  const testsupport::TestPki other_;
};

// The profile's CA is trusted although SSL_CERT_FILE and SSL_CERT_DIR name
// another; without the cafile the same environment fails.
TEST_F(TrustTest, CafileReplacesTheEnvironmentsCAs) {
  env_["SSL_CERT_FILE"] = other_.ca_file();
  env_["SSL_CERT_DIR"] = other_.ca_dir();
  Profile({});
  const std::string refused = Refused();
  EXPECT_NE(refused.find("certificate"), std::string::npos) << refused;

  Profile(CaOnly(server_->ca_file()));
  Tour();
  EXPECT_NE(traces_.find("\n* trust: cafile " + server_->ca_file() + "\n"), std::string::npos) << traces_;
}

// A cafile whose CA did not sign the server's certificate: the detail says what the
// server presented, so the operator can compare it with the appliance.
TEST_F(TrustTest, AnUntrustedServerIsDescribed) {
  // The environment's CAs would vouch for the server: the cafile replaces them.
  env_["SSL_CERT_FILE"] = server_->ca_file();
  env_["SSL_CERT_DIR"] = server_->pki()->ca_dir();
  Profile(CaOnly(other_.ca_file()));
  const std::string out = Refused();
  for (const std::string& part :
       {std::string("(the server presented: subject CN=127.0.0.1,O=quorctl-sandbox; issuer CN=quorctl-sandbox throw-away CA,"
        "O=quorctl-sandbox; valid for IP:127.0.0.1, DNS:localhost; valid from "),
        std::string("; pin ") + PinOf(server_->pki()->cert_file()) + ")"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\nnot in\n" << out;
  }
}

TEST_F(TrustTest, PinsLetThroughOnlyTheKeysTheyName) {
  const std::string right = PinOf(server_->pki()->cert_file());
  const std::string wrong = PinOf(other_.cert_file());
  ASSERT_FALSE(right.empty());
  ASSERT_NE(right, wrong);

  Profile(CaOnly(server_->ca_file()), {{"pin", right}});
  Tour();
  EXPECT_NE(traces_.find("\n* pin: matched\n< "), std::string::npos) << traces_;

  Profile(CaOnly(server_->ca_file()), {{"pin", wrong + " ; " + right}});
  const std::string g = NewGuid();
  Register(g);
  EXPECT_NE(Ok({"lookup", g}).find("\tStatus: enabled\n"), std::string::npos);

  // The chain is good, the key is not the pinned one: nothing is sent.
  Profile(CaOnly(server_->ca_file()), {{"pin", wrong}});
  const std::string out = Refused();
  EXPECT_NE(out.find("; pin " + right + ")"), std::string::npos) << out;
  EXPECT_NE(out.find("subject CN=127.0.0.1,O=quorctl-sandbox"), std::string::npos) << out;
}

// A fleet run against a pinned service, over connections the server closes
// after each answer: every new connection after the first resumes a session.
TEST_F(TrustTest, PinnedFleetRunsStillResumeSessions) {
  Restart({.close_after = 1});
  WriteProfile(server_->url());
  Profile(CaOnly(server_->ca_file()), {{"pin", PinOf(server_->pki()->cert_file())}});
  std::string lines;
  constexpr int kLines = 8;
  for (int i = 0; i < kLines; ++i) lines += NewGuid() + "\n";
  const long resumed_before = server_->sessions_resumed();
  const auto r = Run({"lookup", "--from", "-", "--parallel", "1"}, lines);
  EXPECT_EQ(Count(r.out, "\tStatus: 404\n"), kLines) << r.out << r.err;
  EXPECT_EQ(Count(r.trace, "* pin: matched\n"), kLines) << r.trace;
  EXPECT_GE(server_->sessions_resumed() - resumed_before, kLines - 1);
}

// The workers of a fleet run share one TLS session cache: eight workers, one
// line each, started half a second apart, each over a connection of its own; every handshake after the first resumes the first one's session, which
// no worker's own cache could give.
TEST_F(TrustTest, FleetWorkersShareTheirTlsSessions) {
  Restart({.close_after = 1});
  WriteProfile(server_->url());
  Profile(CaOnly(server_->ca_file()));
  std::string lines;
  constexpr int kLines = 8;
  for (int i = 0; i < kLines; ++i) lines += NewGuid() + "\n";
  const long resumed_before = server_->sessions_resumed();
  const auto r = Run({"lookup", "--from", "-", "--parallel", "8", "--rate", "2"}, lines);
  EXPECT_EQ(Count(r.out, "\tStatus: 404\n"), kLines) << r.out << r.err;
  EXPECT_GE(server_->sessions_resumed() - resumed_before, kLines - 1);
}

class ClientCertTest : public TrustTest {
 protected:
  void Customise(sandbox::ServerOptions& options) const override { options.client_certs = true; }
};

TEST_F(ClientCertTest, TheProfilesCertificateIsShownWhenAskedFor) {
  Profile(CaOnly(server_->ca_file()));
  const std::string out = Refused();
  EXPECT_NE(out.find("the server asks for a client certificate: set the profile's clientcert and clientkey"),
            std::string::npos) << out;

  auto pair = sandbox::WriteClientPair(config_, server_->pki()->client_cert_pem(), server_->pki()->client_key_pem(),
                                       sandbox::Existing::kReplace);
  ASSERT_TRUE(pair.ok()) << pair.err->Error();
  pair.value.cafile = server_->ca_file();
  Profile(pair.value);
  Tour();
  EXPECT_NE(traces_.find("\n* client certificate: CN=quorctl-sandbox client,O=quorctl-sandbox\n"), std::string::npos)
      << traces_;
  EXPECT_EQ(traces_.find("PRIVATE KEY"), std::string::npos);
}

// A fleet run with the profile's client certificate over one kept-alive
// connection: the TLS callbacks of a reused connection find no transfer that
// has ended (the sanitizer build runs this too).
TEST_F(ClientCertTest, AFleetRunReusesItsConnectionWithTheClientCertificate) {
  auto pair = sandbox::WriteClientPair(config_, server_->pki()->client_cert_pem(), server_->pki()->client_key_pem(),
                                       sandbox::Existing::kReplace);
  ASSERT_TRUE(pair.ok()) << pair.err->Error();
  pair.value.cafile = server_->ca_file();
  Profile(pair.value);
  std::string lines;
  constexpr int kLines = 12;
  for (int i = 0; i < kLines; ++i) lines += NewGuid() + "\n";
  const auto r = Run({"lookup", "--from", "-", "--parallel", "1"}, lines);
  EXPECT_EQ(Count(r.out, "\tStatus: 404\n"), kLines) << r.out << r.err;
  const json stats = Call("GET", "/_sandbox/stats", kTokens.admin).doc["meta"];
  EXPECT_EQ(stats["connections"]["used"], 1) << stats.dump();
}

}  // namespace
}  // namespace sandboxtest
