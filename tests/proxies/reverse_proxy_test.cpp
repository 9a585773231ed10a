// quorctl against nginx terminating TLS in front of the sandbox (HTTP/2
// offered, few requests per kept-alive connection): the tour and a long export
// pass through it; a stopped sandbox is nginx's 502, reported as a failure.
#include <map>
#include <memory>
#include <regex>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "support/text.h"
#include "tests/testsupport/sandbox_quorctl_fixture.h"
#include "tests/testsupport/pki.h"
#include "tests/testsupport/real_servers.h"

namespace sandboxtest {
namespace {

struct AccessLine {
  std::string connection;
  int number = 0;  // of the request on its connection
  std::string protocol, method, path;  // path with its query, as sent
  int status = 0;
};

std::vector<AccessLine> ParseAccessLog(const std::string& log) {
  std::vector<AccessLine> out;
  const std::regex shape(R"((\d+) (\d+) (\S+) (\S+) (\S+) (\d+))");
  for (auto line : support::Split(log, '\n')) {
    if (line.empty()) continue;
    std::cmatch m;
    if (!std::regex_match(line.begin(), line.end(), m, shape)) {
      ADD_FAILURE() << "access log line: " << line;
      continue;
    }
    out.push_back({m[1], std::stoi(m[2]), m[3], m[4], m[5], std::stoi(m[6])});
  }
  return out;
}

class ReverseProxyTest : public QuorctlTest {
 protected:
  static constexpr int kKeepaliveRequests = 3;

  // nginx and the sandbox share a certificate, so quorctl trusts one CA.
  void Customise(sandbox::ServerOptions& options) const override {
    options.cert_file = pki_.cert_file();
    options.key_file = pki_.key_file();
    options.ca_file = pki_.ca_file();
  }

  void SetUp() override {
    SandboxTest::SetUp();
    if (HasFatalFailure()) return;
    nginx_ = std::make_unique<testsupport::Nginx>(testsupport::NginxOptions{.upstream = server_->host(),
                                                                          .upstream_ca = pki_.ca_file(),
                                                                          .pki = &pki_,
                                                                          .keepalive_requests = kKeepaliveRequests,
                                                                          .client_ca = ClientCa()});
    WriteProfile("https://" + nginx_->host() + BasePath());
  }

  // The CA whose client certificates nginx asks for; empty: it asks for none.
  virtual std::string ClientCa() const { return ""; }

  std::string NginxUrl() const { return "https://" + nginx_->host(); }

  testsupport::TestPki pki_;
  std::unique_ptr<testsupport::Nginx> nginx_;
};

// nginx with ssl_verify_client on and its own CA: without the profile's
// client certificate it answers 400 and forwards nothing; with it the tour
// passes.
class ClientCertificateProxyTest : public ReverseProxyTest {
 protected:
  std::string ClientCa() const override { return client_ca_.ca_file(); }

  void AddKeys(const std::string& keys) {
    const std::string yaml = testsupport::ReadFile(config_);
    home_.Write(".quorctl.yaml", yaml + keys);
  }

  testsupport::TestPki client_ca_;
};

TEST_F(ClientCertificateProxyTest, NginxAsksForTheProfilesClientCertificate) {
  AddKeys("  cafile: " + pki_.ca_file() + "\n");
  const auto refused = Run({"lookup", NewGuid()});
  EXPECT_NE(refused.out.find("\tStatus: -1\n"), std::string::npos) << refused.out;
  const auto lines = ParseAccessLog(nginx_->AccessLog());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].status, 400);
  EXPECT_EQ(Call("GET", "/_sandbox/stats", kTokens.admin).doc["meta"]["requests"]["arrived"], 0) << "nginx forwarded it";

  home_.Write("client.pem", client_ca_.client_cert_pem());
  const std::string key = home_.Write("client-key.pem", client_ca_.client_key_pem());
  ASSERT_EQ(chmod(key.c_str(), 0600), 0);
  AddKeys("  clientcert: client.pem\n  clientkey: client-key.pem\n");
  Tour();
  EXPECT_NE(traces_.find("\n* client certificate: CN=quorctl-sandbox client,O=quorctl-sandbox\n"), std::string::npos);
}

TEST_F(ReverseProxyTest, TheTourPassesThroughNginx) {
  Tour();
  const auto lines = ParseAccessLog(nginx_->AccessLog());
  EXPECT_GT(lines.size(), 15u);
  // Each of the tour's requests reached the sandbox through nginx and came back.
  EXPECT_EQ(static_cast<int>(lines.size()), Count(traces_, "> X-Auth-Token: xxxxx\n") + 1) << traces_;
  for (const auto& line : lines) {
    EXPECT_EQ(line.protocol, "HTTP/1.1");
    EXPECT_TRUE(line.path.starts_with("/appliances")) << line.path;
    EXPECT_LT(line.status, 500) << line.path;
  }
  EXPECT_EQ(Count(traces_, "\n! "), 0) << traces_;
}

TEST_F(ReverseProxyTest, ASixtyPageExportOutlivesTheConnectionsNginxCloses) {
  const std::string g = NewGuid();
  Register(g);
  client_->set_keep_alive(true);
  constexpr int kPages = 60;
  for (int i = 1; i < kPages * 25; ++i) Call("GET", Path(g), kTokens.admin);  // one entry each

  const auto r = Run({"-o", "json", "auditlog", g});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "Using config file: " + config_ + "\n");
  const auto entries = support::Split(r.out, '\n');
  ASSERT_EQ(entries.size(), kPages * 25u + 1) << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 500));
  EXPECT_EQ(entries.back(), "");
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const auto entry = nlohmann::json::parse(entries[i], nullptr, false);
    ASSERT_EQ(entry.value("appliance_guid", ""), g) << entries[i];
    EXPECT_EQ(entry.value("name", ""), i == 0 ? "appliance.register" : "appliance.lookup") << entries[i];
  }
  EXPECT_EQ(Count(r.trace, "\n! "), 0);

  // nginx ended every connection after its third request; quorctl went on
  // with a new one each time.
  std::map<std::string, int> per_connection;
  int pages = 0;
  for (const auto& line : ParseAccessLog(nginx_->AccessLog())) {
    if (!line.path.starts_with("/appliances/" + g + "/audit-log?")) continue;
    ++pages;
    EXPECT_EQ(line.status, 200);
    EXPECT_LE(line.number, kKeepaliveRequests);
    per_connection[line.connection] = std::max(per_connection[line.connection], line.number);
  }
  EXPECT_EQ(pages, kPages);
  EXPECT_EQ(per_connection.size(), static_cast<std::size_t>(kPages / kKeepaliveRequests));
  for (const auto& [connection, requests] : per_connection) EXPECT_EQ(requests, kKeepaliveRequests) << connection;
}

TEST_F(ReverseProxyTest, AStoppedSandboxIsNginxsBadGatewayReportedAsAFailure) {
  const std::string g = NewGuid();
  server_->Stop();
  // nginx answers with its HTML page, which no reader takes.
  const std::string detail = "no consumer: \"text/html\"";
  const std::string config = "Using config file: " + config_ + "\n";
  const std::string block = "\nError:\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetail: " + detail + "\n";

  const struct {
    std::vector<std::string> args;
    std::string out;
    int exit_code;
  } text_cases[] = {
      {{"lookup", g}, config + "Unable to look up appliance '" + g + "'\n" + block, 0},
      {{"register", g},
       config + "There was an error while registering the specified appliance, see the following for more "
                "details.\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetails: " + detail + "\n\n",
       255},
      {{"auditlog", g}, config + block + "Request Error [-1] Unhandled error: " + detail + "\n", 255},
  };
  for (const auto& c : text_cases) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
  }

  const std::vector<std::vector<std::string>> every_command = {
      {"lookup", g},      {"register", g},    {"deregister", g},       {"enable", g},
      {"disable", g},     {"resetauth", g},   {"passphrases", g},      {"passphrase", g, "p"},
      {"lookupacl", g},   {"enableacl", g},   {"disableacl", g},       {"lookupnetworkacl", g},
      {"auditlog", g},    {"updatenetworkacl", g, "10.0.0.0/8"},       {"genpassphrase", "--auth-token", "no-such-token", g, "p"},
  };
  for (const auto& args : every_command) {
    std::vector<std::string> json_args = {"-o", "json"};
    json_args.insert(json_args.end(), args.begin(), args.end());
    const auto r = Run(json_args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    // The proxy's 502 page is no document, but its status and reason phrase are kept.
    EXPECT_EQ(r.out, R"({"error":{"status":502,"title":"Bad Gateway","detail":""}})"
                     "\n")
        << args[0];
    EXPECT_EQ(r.err, config) << args[0];
    // The page shows only in the trace, with its carriage returns escaped.
    EXPECT_NE(r.trace.find("\n< 502 Bad Gateway ("), std::string::npos) << r.trace;
    EXPECT_NE(r.trace.find("\n< <head><title>502 Bad Gateway</title></head>\\x0d\n"), std::string::npos) << r.trace;
    for (const std::string* shown : {&r.out, &r.err, &r.trace}) EXPECT_EQ(shown->find('\r'), std::string::npos);
  }

  // Every request reached nginx, and nginx answered each with 502.
  const auto lines = ParseAccessLog(nginx_->AccessLog());
  EXPECT_EQ(lines.size(), std::size(text_cases) + every_command.size());
  for (const auto& line : lines) EXPECT_EQ(line.status, 502) << line.path;
  EXPECT_NE(nginx_->ErrorLog().find("connect() failed (111: Connection refused) while connecting to upstream"),
            std::string::npos);
}

}  // namespace
}  // namespace sandboxtest
