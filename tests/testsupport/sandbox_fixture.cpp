/*
 * Runs a sandbox server inside the test process and sends it HTTPS requests for the suites built
 * on these fixtures. Restart builds the options, lets Customise change them, starts the server and
 * then creates the client that trusts its CA. Requests from Call, Register, Age and Stats all pass
 * through CallVia, which turns the response into a Reply. SandboxProfileTest adds a profile that
 * points at the running server, so Serve has to come before Quorctl or Stats.
 */
#include "tests/testsupport/sandbox_fixture.h"

#include <random>

#include "sandbox/profile.h"
#include "support/text.h"

namespace sandboxtest {

std::string NewGuid() {
  static std::mt19937_64 rng{std::random_device{}()};
  std::string out;
  for (int i = 0; i < 32; ++i) {
    // Dashes go in before digits 8, 12, 16 and 20, which gives groups of 8, 4, 4, 4 and 12 digits.
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    int v = static_cast<int>(rng() & 15);
    if (i == 12) v = 4;
    // Keeps the two low bits and sets the top one, so the variant digit is 8, 9, a or b: a drawn
    // 13 (binary 1101) becomes 8 | 1 = 9.
    if (i == 16) v = 8 | (v & 3);
    out += support::kHexLower[v];
  }
  return out;
}

std::string RegistrationBody(const std::string& guid) {
  return json{{"data", {{"id", guid}, {"type", "appliance"}}}}.dump();
}

std::string StatusBody(const std::string& guid, const std::string& status) {
  return json{{"data", {{"attributes", {{"status", status}}}, {"id", guid}, {"type", "appliance"}}}}.dump();
}

std::string PassphraseBody(const std::string& id) {
  return json{{"data", {{"id", id}, {"type", "passphrase"}}}}.dump();
}

std::string AclSwitchBody(const std::string& status) {
  return json{{"data", {{"attributes", {{"status", status}}}, {"id", "ip_acl"}, {"type", "acl"}}}}.dump();
}

std::string WhitelistBody(const json& blocks) {
  return json{{"data", {{"attributes", {{"cidr_blocks", blocks}}}, {"id", "ip_acl"}, {"type", "ip_acl"}}}}.dump();
}

void SandboxTest::SetUp() { Restart({}); }

void SandboxTest::Restart(const sandbox::FaultOptions& faults, std::size_t preload) {
  // Does nothing on the first call from SetUp; later it stops the previous server, so one test can
  // restart several times.
  TearDown();
  sandbox::ServerOptions options;
  options.tokens = kTokens;
  options.base_path = BasePath();
  options.faults = faults;
  options.preload = preload;
  Customise(options);
  // Read after Customise, which may change it, and before the options are moved into Start.
  // NewClient relies on it.
  client_certs_ = options.client_certs;
  auto server = sandbox::Server::Start(std::move(options));
  ASSERT_TRUE(server.ok()) << server.err->Error();
  server_ = std::move(server.value);
  client_ = NewClient();
}

std::unique_ptr<httplib::SSLClient> SandboxTest::NewClient() const {
  auto client = client_certs_ ? std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port(),
                                                                     server_->pki()->client_cert_file(),
                                                                     server_->pki()->client_key_file())
                             : std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
  client->set_ca_cert_path(server_->ca_file().c_str());
  client->enable_server_certificate_verification(true);
  client->set_read_timeout(10, 0);
  return client;
}

void SandboxTest::TearDown() {
  // The client goes first, so its connection is closed before the server stops.
  client_.reset();
  if (server_) server_->Stop();
  server_.reset();
}

Reply SandboxTest::Call(const std::string& method, const std::string& path, std::optional<std::string> token,
                        const std::string& body) {
  return CallVia(*client_, method, path, std::move(token), body);
}

Reply SandboxTest::CallVia(httplib::SSLClient& client, const std::string& method, const std::string& path,
                           std::optional<std::string> token, const std::string& body) {
  httplib::Request req;
  req.method = method;
  req.path = path;
  if (token) req.set_header("X-Auth-Token", *token);
  // These methods carry the content type even with an empty body; others get it only when there is
  // a body.
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    req.body = body;
    req.set_header("Content-Type", "application/vnd.api+json");
  }
  Reply reply;
  auto res = client.send(req);
  if (!res) {
    ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
    // The status is still 0 here, so a caller's check for 200 or 201 fails as well.
    return reply;
  }
  reply.status = res->status;
  reply.body = res->body;
  reply.headers = res->headers;
  reply.content_type = res->get_header_value("Content-Type");
  // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
  reply.doc = json::parse(res->body, nullptr, false);
  return reply;
}

std::string SandboxTest::Path(const std::string& guid, const std::string& tail) const {
  return BasePath() + "/appliances/" + guid + tail;
}

std::string SandboxTest::Register(const std::string& guid) {
  const Reply r = Call("POST", BasePath() + "/appliances", std::nullopt, RegistrationBody(guid));
  EXPECT_EQ(r.status, 201) << r.body;
  // EXPECT_EQ does not stop the test, so this return keeps an error document from being read for a
  // token.
  if (r.status != 201) return "";
  return r.doc["data"]["attributes"]["auth_token"].get<std::string>();
}

void SandboxTest::Age(const std::string& guid, int hours) {
  const Reply r =
      Call("POST", BasePath() + "/_sandbox/appliances/" + guid + "/age?hours=" + std::to_string(hours), kTokens.admin);
  EXPECT_EQ(r.status, 200) << r.body;
}

std::string PreloadedLines(std::size_t from, std::size_t to) {
  std::string lines;
  // Both ends are included: from 3 to 5 gives three lines.
  for (std::size_t i = from; i <= to; ++i) lines += sandbox::PreloadGuid(i) + "\n";
  return lines;
}

testsupport::ProcessResult SandboxProfileTest::Quorctl(const std::vector<std::string>& args) {
  return testsupport::RunQuorctl(args, {.home = home_.path(),
                                        .secrets = {kTokens.admin, kTokens.superadmin, kTokens.manufacturer},
                                        .env = {{"QUORCTL_DEBUG", ""}},
                                        .options = {.timeout = std::chrono::seconds(120)}});
}

json SandboxProfileTest::Stats() {
  // A client of its own leaves client_ and its connection untouched.
  const Reply r = CallVia(*NewClient(), "GET", "/_sandbox/stats", kTokens.admin);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.doc.is_discarded() ? json() : r.doc["meta"];
}

void SandboxProfileTest::Serve(const sandbox::FaultOptions& faults, std::size_t preload) {
  Restart(faults, preload);
  // Written after Restart because the URL and CA file come from the server just started; kReplace
  // lets a second Serve in the same test overwrite the earlier profile.
  ASSERT_EQ(sandbox::WriteProfile(home_.File(".quorctl.yaml"), server_->url(), kTokens, sandbox::Existing::kReplace,
                                  {.cafile = server_->ca_file()}),
            nullptr);
}

}  // namespace sandboxtest
