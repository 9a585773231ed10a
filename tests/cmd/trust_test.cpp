// The profile's trust keys in-process: every way a file or value can be
// wrong is refused before any request, with exit status 255 and a text that
// names the key and the path but holds nothing of the content; the files are
// read only by commands that send requests, once per run, fleet runs too.
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmd/configuration.h"
#include "cmd/secrets.h"
#include "sandbox/profile.h"
#include "support/config.h"
#include "tests/testsupport/in_memory_run.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/pki.h"
#include "tests/testsupport/stub_client.h"

namespace {

using cmdtest::CmdTest;
using cmdtest::Outcome;

constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
const std::string kNotFound = R"({"errors":[{"detail":"d","status":404,"title":"Not Found"}]})";

// The key as PEM encrypted under a passphrase.
std::string EncryptedKey(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
  char pass[] = "passphrase";
  EXPECT_EQ(PEM_write_bio_PrivateKey(out.get(), key.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr, pass), 1);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// The base64 lines of a PEM text: none of them may show up anywhere.
std::vector<std::string> PemBodyLines(const std::string& pem) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < pem.size()) {
    const std::size_t end = pem.find('\n', at);
    const std::string line = pem.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && !line.starts_with("-----") && line.find(':') == std::string::npos) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

class Trust : public CmdTest {
 protected:
  std::shared_ptr<testsupport::StubClient> stub = std::make_shared<testsupport::StubClient>();
  testsupport::TestPki pki;
  testsupport::TestPki other;
  std::map<std::string, int> reads;  // path -> times read

  void SetUp() override {
    http = stub;
    read_file = [this](const std::string& path, std::size_t limit) {
      ++reads[path];
      return support::config::ReadFile(path, limit);
    };
  }

  void AnswerAll(int count) {
    for (int i = 0; i < count; ++i) {
      stub->Register([](const runtime::HttpRequest&) { return true; },
                     testsupport::Reply(404, {{"Content-Type", "application/vnd.api+json"}}, kNotFound));
    }
  }

  // A YAML profile with the tokens and `keys`; returns the configuration's path.
  std::string Profile(const std::map<std::string, std::string>& keys) {
    std::string yaml = cmdtest::kProfileYaml;
    for (const auto& [key, value] : keys) yaml += "  " + key + ": '" + value + "'\n";
    return WriteHomeConfig(".quorctl.yaml", yaml);
  }

  std::string Pair(const std::string& name, const std::string& cert, const std::string& key) {
    work.Write(name + ".pem", cert);
    const std::string key_path = work.Write(name + "-key.pem", key);
    chmod(key_path.c_str(), 0600);
    return work.File(name);
  }
};

// Each wrong file or value, for each key: nothing is sent, the status is 255
// and the text names the key and the path; no byte of a key or certificate
// reaches the output.
TEST_F(Trust, BadInputIsRefusedBeforeAnyRequest) {
  const std::string dir = work.path();
  const std::string good = Pair("good", pki.client_cert_pem(), pki.client_key_pem());
  const std::string good_cert = good + ".pem", good_key = good + "-key.pem";
  const std::string ca = testsupport::ReadFile(pki.ca_file());
  work.Write("empty.pem", "");
  work.Write("big.pem", std::string(support::kMaxTrustFileBytes + 1, 'A'));
  work.Write("text.pem", "not a certificate\n");
  const std::string foreign = Pair("foreign", pki.client_cert_pem(), other.client_key_pem());
  const std::string locked = Pair("locked", pki.client_cert_pem(), EncryptedKey(pki.client_key_pem()));
  const std::string open = Pair("open", pki.client_cert_pem(), pki.client_key_pem());
  chmod((open + "-key.pem").c_str(), 0644);
  const std::string nokey = Pair("nokey", pki.client_cert_pem(), "not a key\n");
  // A link of its own mode 0777 to that key: the key's mode is what counts.
  ::symlink((open + "-key.pem").c_str(), (dir + "/link-key.pem").c_str());
  ::mkdir((dir + "/folder.pem").c_str(), 0755);

  struct Row {
    std::string name;
    std::map<std::string, std::string> keys;
    std::string text;
  } rows[] = {
      {"cafile missing", {{"cafile", dir + "/missing.pem"}},
       "Unable to use cafile: open " + dir + "/missing.pem: no such file or directory"},
      {"cafile a directory", {{"cafile", dir + "/folder.pem"}},
       "Unable to use cafile: read " + dir + "/folder.pem: is a directory"},
      {"cafile empty", {{"cafile", dir + "/empty.pem"}}, "Unable to use cafile: " + dir + "/empty.pem is empty"},
      {"cafile over the cap", {{"cafile", dir + "/big.pem"}},
       "Unable to use cafile: read " + dir + "/big.pem: file too large (more than 1048576 bytes)"},
      {"cafile not PEM", {{"cafile", dir + "/text.pem"}},
       "Unable to use cafile: " + dir + "/text.pem holds no PEM certificate"},
      {"cafile a key", {{"cafile", good_key}}, "Unable to use cafile: " + good_key + " holds no PEM certificate"},
      {"clientcert missing", {{"clientcert", dir + "/missing.pem"}, {"clientkey", good_key}},
       "Unable to use clientcert: open " + dir + "/missing.pem: no such file or directory"},
      {"clientcert empty", {{"clientcert", dir + "/empty.pem"}, {"clientkey", good_key}},
       "Unable to use clientcert: " + dir + "/empty.pem is empty"},
      {"clientcert not PEM", {{"clientcert", dir + "/text.pem"}, {"clientkey", good_key}},
       "Unable to use clientcert: " + dir + "/text.pem holds no PEM certificate"},
      {"clientcert a directory", {{"clientcert", dir + "/folder.pem"}, {"clientkey", good_key}},
       "Unable to use clientcert: read " + dir + "/folder.pem: is a directory"},
      {"clientcert over the cap", {{"clientcert", dir + "/big.pem"}, {"clientkey", good_key}},
       "Unable to use clientcert: read " + dir + "/big.pem: file too large (more than 1048576 bytes)"},
      {"clientkey missing", {{"clientcert", good_cert}, {"clientkey", dir + "/missing.pem"}},
       "Unable to use clientkey: open " + dir + "/missing.pem: no such file or directory"},
      {"clientkey not PEM", {{"clientcert", nokey + ".pem"}, {"clientkey", nokey + "-key.pem"}},
       "Unable to use clientkey: " + nokey + "-key.pem holds no PEM private key"},
      {"clientkey for another certificate", {{"clientcert", foreign + ".pem"}, {"clientkey", foreign + "-key.pem"}},
       "Unable to use clientkey: " + foreign + "-key.pem does not belong to the certificate in " + foreign + ".pem"},
      {"clientkey encrypted", {{"clientcert", locked + ".pem"}, {"clientkey", locked + "-key.pem"}},
       "Unable to use clientkey: " + locked + "-key.pem holds an encrypted key; quorctl asks for no passphrase: "
       "give it the key unencrypted, readable by its owner only"},
      {"clientkey readable by others", {{"clientcert", open + ".pem"}, {"clientkey", open + "-key.pem"}},
       "Unable to use clientkey: " + open + "-key.pem may be read by its group or others (mode 0644); make it "
       "readable by its owner only (chmod 600 " + open + "-key.pem)"},
      {"clientkey a link to one readable by others", {{"clientcert", open + ".pem"}, {"clientkey", dir + "/link-key.pem"}},
       "Unable to use clientkey: " + dir + "/link-key.pem may be read by its group or others (mode 0644); make it "
       "readable by its owner only (chmod 600 " + dir + "/link-key.pem)"},
      {"clientcert alone", {{"clientcert", good_cert}},
       "The profile gives clientcert without clientkey; give both or neither."},
      {"clientkey alone", {{"clientkey", good_key}},
       "The profile gives clientkey without clientcert; give both or neither."},
      {"pin not sha256", {{"pin", "md5//AAAA"}},
       "Unable to use pin: expected sha256//BASE64 entries (a SHA-256 digest of a public key) separated by ';', "
       "received 'md5//AAAA'"},
      {"pin of the wrong length", {{"pin", "sha256//47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;sha256//AAAA"}},
       "Unable to use pin: expected sha256//BASE64 entries (a SHA-256 digest of a public key) separated by ';', "
       "received 'sha256//AAAA'"},
      {"pin far too long", {{"pin", "sha256//" + std::string(200, 'A') + "="}},
       "Unable to use pin: expected sha256//BASE64 entries (a SHA-256 digest of a public key) separated by ';', "
       "received 'sha256//" + std::string(200, 'A') + "='"},
      {"proxy of another scheme", {{"proxy", "socks5://user:hunter2@proxy:1080"}},
       "Unable to use proxy: expected direct or an http:// or https:// proxy URL, received "
       "'socks5://xxxxx@proxy:1080'"},
  };
  std::vector<std::string> secret_lines = PemBodyLines(pki.client_key_pem());
  for (const std::string& line : PemBodyLines(other.client_key_pem())) secret_lines.push_back(line);
  for (const std::string& line : PemBodyLines(ca)) secret_lines.push_back(line);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string config = Profile(row.keys);
    env["QUORCTL_DEBUG"] = "1";
    for (const std::string output : {"text", "json"}) {
      const Outcome r = Quorctl({"lookup", kId, "-o", output});
      EXPECT_EQ(r.status, 255);
      if (output == "text") {
        EXPECT_EQ(r.out, "Using config file: " + config + "\n" + row.text + "\n");
      } else {
        EXPECT_NE(r.err.find(row.text), std::string::npos) << r.err;
      }
      for (const std::string& line : secret_lines) {
        EXPECT_EQ(r.out.find(line), std::string::npos) << "key or certificate content in the output";
        EXPECT_EQ(r.err.find(line), std::string::npos) << "key or certificate content on standard error";
      }
      EXPECT_EQ(r.out.find("hunter2"), std::string::npos);
    }
    EXPECT_TRUE(stub->Requests().empty()) << "a request went out";
  }
}

// The files are read by commands that send requests, and by nothing else;
// keys in any letter case, relative paths from the configuration's folder.
TEST_F(Trust, FilesAreReadOnlyWhenACommandNeedsThem) {
  const std::string pair = Pair("conf/client", pki.client_cert_pem(), pki.client_key_pem());
  work.Write("conf/ca.pem", testsupport::ReadFile(pki.ca_file()));
  const std::string config =
      work.Write("conf/profile.json",
                 R"({"development":{"dsn":"https://api.example.com/alpha","admintoken":"a","superadmintoken":"s",)"
                 R"("mfrtoken":"m","CAFile":"ca.pem","ClientCert":"./client.pem","CLIENTKEY":"client-key.pem"}})");
  EXPECT_EQ(Quorctl({"version", "--config", config}).status, 0);
  EXPECT_TRUE(reads.empty());
  AnswerAll(1);
  const Outcome r = Quorctl({"lookup", kId, "--config", config});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(reads, (std::map<std::string, int>{{work.File("conf/ca.pem"), 1},
                                               {work.File("conf/./client.pem"), 1},
                                               {work.File("conf/client-key.pem"), 1}}));
}

// A fleet run reads the trust once for all its lines, before the first one.
TEST_F(Trust, FleetRunsReadTheTrustOnce) {
  const std::string pair = Pair("client", pki.client_cert_pem(), pki.client_key_pem());
  Profile({{"cafile", pki.ca_file()}, {"clientcert", pair + ".pem"}, {"clientkey", pair + "-key.pem"}});
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += std::string(kId) + "\n";
  const std::string list = work.Write("ids.txt", lines);
  AnswerAll(6);
  const Outcome r = Quorctl({"lookup", "--from", list, "--parallel", "3"});
  EXPECT_EQ(stub->Requests().size(), 6u) << r.out << r.err;
  EXPECT_EQ(reads, (std::map<std::string, int>{
                       {pki.ca_file(), 1}, {pair + ".pem", 1}, {pair + "-key.pem", 1}}));

  // A bad file stops the run before its first line.
  chmod((pair + "-key.pem").c_str(), 0640);
  const Outcome refused = Quorctl({"lookup", "--from", list});
  EXPECT_EQ(refused.status, 255);
  EXPECT_NE(refused.out.find("Unable to use clientkey: " + pair + "-key.pem may be read by its group or others"),
            std::string::npos) << refused.out;
  EXPECT_EQ(stub->Requests().size(), 6u);
}

// A key another user owns is not the caller's secret, whatever its mode
// (root's own keys aside). Only root can give a file away, so only root runs it.
TEST_F(Trust, AKeyOwnedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the key to another user";
  const std::string theirs = Pair("theirs", pki.client_cert_pem(), pki.client_key_pem());
  ASSERT_EQ(chown((theirs + "-key.pem").c_str(), 65534, 65534), 0);
  const std::string config = Profile({{"clientcert", theirs + ".pem"}, {"clientkey", theirs + "-key.pem"}});
  const Outcome r = Quorctl({"lookup", kId});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Using config file: " + config + "\nUnable to use clientkey: " + theirs +
                       "-key.pem belongs to another user (uid 65534); a client key must be the caller's own\n");
}

// Each trust key is one row: the sandbox's profile writer writes it and the
// configuration reader reads it back as it was, a relative path from the
// configuration's folder.
TEST(TrustKeys, EachRowIsWrittenAndReadBack) {
  testsupport::TempDir dir;
  for (const support::TrustKeyRow& row : support::kTrustKeys) {
    SCOPED_TRACE(std::string(row.name));
    const bool path = row.kind == support::TrustKind::kPath;
    const std::string value = path                                          ? "relative/" + std::string(row.name) + ".pem"
                              : row.kind == support::TrustKind::kPinList ? "sha256//AAAA; sha256//BBBB"
                                                                          : "http://proxy.example:3128";
    support::TrustKeys keys;
    keys.*row.member = value;
    const std::string file = dir.Write("profile.yaml", sandbox::ProfileYaml("https://api.example.com", {"a", "s", "m"}, keys));
    testsupport::InMemoryRun run;
    auto reader = cmd::NewConfigReader(run.ctx, file);
    ASSERT_EQ(reader->Load(), nullptr);
    const auto profile = reader->TextMap("development");
    ASSERT_TRUE(profile);
    cmd::Settings settings;
    cmd::LoadTrustKeys(settings, *profile, file);
    for (const support::TrustKeyRow& other : support::kTrustKeys) {
      if (other.member != row.member) {
        EXPECT_FALSE(settings.trust.*other.member) << std::string(other.name) << " set too";
        continue;
      }
      ASSERT_TRUE(settings.trust.*row.member);
      EXPECT_EQ(*(settings.trust.*row.member), path ? dir.path() + "/" + value : value);
    }
  }
}

}  // namespace
