// Unknown paths and methods, the documented 405s, a base path, and hostile
// requests: every answer is a JSON:API document.
#include "tests/testsupport/sandbox_fixture.h"

namespace sandboxtest {
namespace {

// The paths exist, including the passphrase "p" stored beforehand, so the method alone is at fault
// in each row. Allow is compared as text, so the order of the methods counts too.
TEST_F(SandboxTest, UnlistedMethodsAnswer405WithTheAllowedOnes) {
  const std::string guid = NewGuid();
  const std::string own = Register(guid);
  Call("POST", Path(guid, "/passphrases"), own, PassphraseBody("p"));
  const struct {
    std::string method, path, allow;
  } cases[] = {
      {"PUT", "/appliances", "GET, POST"},
      {"PATCH", "/appliances", "GET, POST"},
      {"DELETE", "/appliances", "GET, POST"},
      {"POST", Path(guid), "GET, PATCH, DELETE"},
      {"GET", Path(guid, "/authtoken"), "POST"},
      {"PUT", Path(guid, "/authtoken"), "POST"},
      {"PATCH", Path(guid, "/authtoken"), "POST"},
      {"DELETE", Path(guid, "/authtoken"), "POST"},
      {"PUT", Path(guid, "/passphrases"), "GET, POST"},
      {"PATCH", Path(guid, "/passphrases"), "GET, POST"},
      {"DELETE", Path(guid, "/passphrases"), "GET, POST"},
      {"POST", Path(guid, "/passphrases/p"), "GET"},
      {"PUT", Path(guid, "/passphrases/p"), "GET"},
      {"PATCH", Path(guid, "/passphrases/p"), "GET"},
      {"DELETE", Path(guid, "/passphrases/p"), "GET"},
      {"DELETE", Path(guid, "/acl/ip"), "GET, PUT, PATCH"},
      {"OPTIONS", Path(guid, "/acl"), "GET, PATCH"},
      {"TRACE", Path(guid, "/audit-log"), "GET"},
      {"HEAD", Path(guid), "GET, PATCH, DELETE"},
  };
  for (const auto& c : cases) {
    const Reply r = Call(c.method, c.path, kTokens.admin);
    EXPECT_EQ(r.status, 405) << c.method << " " << c.path;
    EXPECT_EQ(r.Header("Allow"), c.allow) << c.method << " " << c.path;
    if (c.method == "HEAD") continue;  // no body by definition
    EXPECT_EQ(r.content_type, "application/vnd.api+json");
    EXPECT_EQ(r.Error().at("title"), "Method Not Allowed") << r.body;
  }
  // None of them changed anything.
  EXPECT_EQ(Call("GET", Path(guid, "/passphrases"), kTokens.superadmin).doc["data"].size(), 1u);
  // The token from registration still works, which shows that the refused calls on /authtoken did
  // not reset it, nor did the DELETE on /appliances remove the appliance.
  EXPECT_EQ(Call("POST", Path(guid, "/passphrases"), own, PassphraseBody("q")).status, 200);
}

TEST_F(SandboxTest, UnknownPathsAndBadIdentifiersAnswerWithErrorDocuments) {
  const std::string guid = NewGuid();
  Register(guid);
  // An empty detail means the text is not compared, as for the random UUID. An empty or malformed
  // identifier gives 400, while an unknown tail after a good one gives 404. The bytes FF and FE
  // are not valid UTF-8; each comes back as one replacement character, so the answer stays valid
  // JSON.
  const struct {
    std::string path;
    int status;
    std::string detail;
  } cases[] = {
      {"/", 404, "There is no resource at /."},
      {"/nothing", 404, "There is no resource at /nothing."},
      {"/appliances/", 400, "'' is not a version-4 UUID."},
      {"/appliances/" + guid + "/", 404, "There is no resource at /appliances/" + guid + "/."},
      {"/appliances/" + guid + "/acl/ip/x", 404, "There is no resource at /appliances/" + guid + "/acl/ip/x."},
      {"/appliances/not-a-uuid", 400, "'not-a-uuid' is not a version-4 UUID."},
      {"/appliances/" + NewGuid(), 404, ""},
      {"/appliances/%zz", 400, "The path holds a malformed percent escape."},
      {"/appliances/" + guid + "/audit-log?page=%zz", 400, "The query holds a malformed percent escape."},
      {"/appliances/%ff%fe", 400, "'\xEF\xBF\xBD\xEF\xBF\xBD' is not a version-4 UUID."},
  };
  for (const auto& c : cases) {
    const Reply r = Call("GET", c.path, kTokens.admin);
    EXPECT_EQ(r.status, c.status) << c.path;
    // The body must parse as JSON before its error members are read, so this ends the test where a
    // plain expectation would go on.
    ASSERT_FALSE(r.doc.is_discarded()) << c.path << ": " << r.body;
    EXPECT_EQ(r.Error().at("status"), c.status) << c.path;
    if (!c.detail.empty()) {
      EXPECT_EQ(r.Error().at("detail"), c.detail) << c.path;
    }
  }
}

// After an oversized body and several broken ones, the appliance's passphrase list must still be
// served and still be empty.
TEST_F(SandboxTest, HostileBodiesAreRefusedWithoutHarm) {
  const std::string guid = NewGuid();
  const std::string own = Register(guid);
  // 1048577 spaces, one byte more than 1 MiB. Spaces alone are no JSON document either, so 413
  // rather than 400 shows that the size is judged first.
  const Reply big = Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, std::string((1 << 20) + 1, ' '));
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.Error().at("title"), "Payload Too Large");

  // A parser that recursed once per bracket could exhaust its stack at this depth; the expected
  // result is an ordinary 400.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_in_data = R"({"data":)" + std::string(5000, '{') + std::string(5000, '}') + "}";
  // The last three are a byte that is not valid UTF-8, two NUL bytes, whose length is given
  // because a C string would end at the first, and an object cut off before its closing braces.
  for (const std::string& body : {deep, deep_in_data, std::string("{\"data\":\"\xff\"}"), std::string("\0\0", 2),
                                  std::string(R"({"data":{"id":"p","type":"passphrase")")}) {
    const Reply r = Call("POST", Path(guid, "/passphrases"), own, body);
    EXPECT_EQ(r.status, 400) << body.substr(0, 40);
    EXPECT_FALSE(r.doc.is_discarded());
  }
  // Still serving, state intact.
  EXPECT_EQ(Call("GET", Path(guid, "/passphrases"), kTokens.superadmin).doc["data"], json::array());
}

// The same fixture with its server placed under /alpha; Register follows the override, while paths
// given to Call below are spelled out in full.
class BasePathTest : public SandboxTest {
 protected:
  std::string BasePath() const override { return "/alpha"; }
};

// The prefix must be required in requests and must also appear in the links and ACL paths the
// server writes into its answers.
TEST_F(BasePathTest, ServesUnderTheBasePathOnly) {
  EXPECT_EQ(server_->url(), "https://127.0.0.1:" + std::to_string(server_->port()) + "/alpha");
  const std::string guid = NewGuid();
  Register(guid);  // POST /alpha/appliances
  const Reply r = Call("GET", "/alpha/appliances/" + guid, kTokens.admin);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.doc["data"]["links"]["self"], "/alpha/appliances/" + guid);
  EXPECT_EQ(Call("GET", "/appliances/" + guid, kTokens.admin).status, 404);
  // "/alphabet" begins with "/alpha", so comparing leading characters is not enough: the base path
  // has to end at a segment boundary.
  EXPECT_EQ(Call("GET", "/alphabet/appliances/" + guid, kTokens.admin).status, 404);
  const Reply acl = Call("GET", "/alpha/appliances/" + guid + "/acl", kTokens.superadmin);
  EXPECT_EQ(acl.doc["data"][0]["attributes"]["path"], "/alpha/appliances/" + guid + "/acl/ip");
}

// Connects by name instead of by 127.0.0.1. With verification on, the handshake succeeds only if
// the certificate covers "localhost" and chains to the server's CA file.
TEST_F(SandboxTest, CertificateNamesLocalhostToo) {
  httplib::SSLClient by_name("localhost", server_->port());
  by_name.set_ca_cert_path(server_->ca_file().c_str());
  by_name.enable_server_certificate_verification(true);
  auto res = by_name.Get("/appliances");
  // A failed connection or handshake yields an empty result, so this has to stop the test before
  // the status is read through it.
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);

  // Another CA's client refuses it: verification is real.
  auto other = sandbox::Pki::Create();
  ASSERT_TRUE(other.ok());
  // Uses the address found in the server's own URL, so the foreign CA file is what makes the
  // request fail, not the host name.
  httplib::SSLClient untrusting("127.0.0.1", server_->port());
  untrusting.set_ca_cert_path(other.value->ca_file().c_str());
  untrusting.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusting.Get("/appliances"));
}

}  // namespace
}  // namespace sandboxtest
