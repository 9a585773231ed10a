#include "runtime/trust.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/proxy.h"
#include "support/config.h"
#include "support/termsafe.h"
#include "support/text.h"
#include "support/url.h"

namespace runtime {
namespace {

struct Freer {
  void operator()(BIO* b) const { BIO_free(b); }
  void operator()(X509* x) const { X509_free(x); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Bio = std::unique_ptr<BIO, Freer>;
using Cert = std::unique_ptr<X509, Freer>;
using Key = std::unique_ptr<EVP_PKEY, Freer>;

// Never a prompt: an encrypted key is refused, not unlocked.
int NoPassphrase(char*, int, int, void*) { return -1; }

Bio MemoryBio(const std::string& text) {
  return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

support::Error Refuse(const std::string& key, const std::string& why) {
  return support::NewError("Unable to use " + key + ": " + why);
}

// `check` (may be empty) judges the file before a byte is read: the opened
// descriptor's status from disk, the path's with an injected reader (tests).
// Its refusal is returned as it is.
support::Result<std::string> ReadTrustFile(const std::string& key, const std::string& path,
                                           const support::FileReader& read,
                                           const support::config::OpenedCheck& check = nullptr) {
  if (path.empty()) return Refuse(key, "no file named");
  support::Error refused;
  support::config::OpenedCheck judged;
  if (check) judged = [&](const struct stat& st) { return refused = check(st); };
  support::Result<std::string> text;
  if (read) {
    struct stat st {};
    if (judged && ::stat(path.c_str(), &st) == 0 && judged(st)) return refused;
    text = read(path, support::kMaxTrustFileBytes);
  } else {
    text = support::config::ReadFile(path, support::kMaxTrustFileBytes, judged);
    if (refused) return refused;
  }
  if (!text.ok()) return Refuse(key, text.err->Error());
  if (text.value.empty()) return Refuse(key, path + " is empty");
  return std::move(text.value);
}

// The certificates of a PEM text, in order; none when it holds none.
std::vector<Cert> Certificates(const std::string& pem) {
  std::vector<Cert> certs;
  Bio bio = MemoryBio(pem);
  while (bio) {
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr));
    if (!cert) break;
    certs.push_back(std::move(cert));
  }
  ERR_clear_error();
  return certs;
}

std::string NameText(const X509_NAME* name) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || !name) return "";
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return support::TerminalSafeLine(std::string(data, n > 0 ? static_cast<std::size_t>(n) : 0));
}

std::string TimeText(const ASN1_TIME* time) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || !time) return "?";
  ASN1_TIME_print(bio.get(), time);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return support::TerminalSafeLine(std::string(data, n > 0 ? static_cast<std::size_t>(n) : 0));
}

std::string AltNames(X509* cert) {
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (!names) return "none";
  std::string out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    std::string entry;
    if (name->type == GEN_DNS) {
      const ASN1_STRING* s = name->d.dNSName;
      entry = "DNS:" + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                   static_cast<std::size_t>(ASN1_STRING_length(s)));
    } else if (name->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* s = name->d.iPAddress;
      char text[INET6_ADDRSTRLEN] = "?";
      const int len = ASN1_STRING_length(s);
      if (len == 4 || len == 16) inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(s), text, sizeof text);
      entry = std::string("IP:") + text;
    } else {
      continue;
    }
    if (!out.empty()) out += ", ";
    out += support::TerminalSafeLine(entry);
  }
  GENERAL_NAMES_free(names);
  return out.empty() ? "none" : out;
}

// Each entry "sha256//" and the base64 of a 32-byte digest; blanks around
// entries are dropped.
support::Result<std::string> CheckPins(const std::string& given) {
  std::string pins;
  for (std::string_view entry : support::Split(given, ';')) {
    entry = support::StripWhitespace(entry);
    constexpr std::string_view kPrefix = "sha256//";
    bool ok = entry.starts_with(kPrefix) && entry.size() == kPrefix.size() + 44 && entry.back() == '=';
    if (ok) {
      unsigned char digest[33];
      const std::string b64(entry.substr(kPrefix.size()));
      // 44 characters decode to 33 bytes (a 32-byte digest and a padding byte):
      // anything longer would not fit the buffer, whatever checked it before.
      ok = b64.size() == 44 &&
           EVP_DecodeBlock(digest, reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size())) == 33;
    }
    if (!ok) {
      return Refuse("pin", "expected sha256//BASE64 entries (a SHA-256 digest of a public key) separated by ';', "
                           "received '" + support::TerminalSafeLine(entry) + "'");
    }
    if (!pins.empty()) pins += ';';
    pins += entry;
  }
  return pins;
}

support::Result<std::string> CheckProxy(const std::string& given) {
  const std::string_view value = support::StripWhitespace(given);
  if (support::AsciiLower(value) == "direct") return std::string();
  const std::size_t scheme = value.find("://");
  const std::string lowered = support::AsciiLower(value.substr(0, scheme == std::string_view::npos ? 0 : scheme));
  if (value.empty() || (scheme != std::string_view::npos && lowered != "http" && lowered != "https") ||
      support::ScanAuthority(scheme == std::string_view::npos ? "http://" + std::string(value) : std::string(value)).host.empty()) {
    return Refuse("proxy", "expected direct or an http:// or https:// proxy URL, received '" +
                               support::TerminalSafeLine(MaskedProxy(value)) + "'");
  }
  return std::string(value);
}

// Refused as ssh refuses it: a key file others may read, or another user
// owns (root aside), is not the caller's secret. Judged on the file itself,
// never on a symlink's own mode.
support::Error CheckKeyFile(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return nullptr;  // reading it says what is wrong
  if (support::config::OwnedByAnotherUser(st)) {
    return Refuse("clientkey", path + " belongs to another user (uid " + std::to_string(st.st_uid) +
                                   "); a client key must be the caller's own");
  }
  if ((st.st_mode & 077) == 0) return nullptr;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return Refuse("clientkey", path + " may be read by its group or others (mode " + mode +
                                 "); make it readable by its owner only (chmod 600 " + path + ")");
}

support::Error LoadClientPair(const support::TrustKeys& keys, const support::FileReader& read, ProfileTrust& out) {
  if (!keys.clientcert || !keys.clientkey) {
    return support::NewError(std::string("The profile gives ") + (keys.clientcert ? "clientcert without clientkey" : "clientkey without clientcert") +
                             "; give both or neither.");
  }
  const std::string& cert_path = *keys.clientcert;
  const std::string& key_path = *keys.clientkey;
  auto cert_pem = ReadTrustFile("clientcert", cert_path, read);
  if (!cert_pem.ok()) return cert_pem.err;
  auto certs = Certificates(cert_pem.value);
  if (certs.empty()) return Refuse("clientcert", cert_path + " holds no PEM certificate");

  // Checked on the descriptor it is read from: no path race.
  auto key_pem = ReadTrustFile("clientkey", key_path, read,
                               [&key_path](const struct stat& st) { return CheckKeyFile(key_path, st); });
  if (!key_pem.ok()) return key_pem.err;
  const std::string& k = key_pem.value;
  if (k.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos ||
      k.find("Proc-Type: 4,ENCRYPTED") != std::string::npos) {
    return Refuse("clientkey", key_path + " holds an encrypted key; quorctl asks for no passphrase: give it the key "
                                          "unencrypted, readable by its owner only");
  }
  Bio bio = MemoryBio(k);
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  ERR_clear_error();
  if (!key) return Refuse("clientkey", key_path + " holds no PEM private key");
  if (X509_check_private_key(certs.front().get(), key.get()) != 1) {
    ERR_clear_error();
    return Refuse("clientkey", key_path + " does not belong to the certificate in " + cert_path);
  }
  out.cert_pem = std::move(cert_pem.value);
  out.key_pem = std::move(key_pem.value);
  out.cert_subject = NameText(X509_get_subject_name(certs.front().get()));
  return nullptr;
}

}  // namespace

support::Result<ProfileTrust> LoadProfileTrust(const support::TrustKeys& keys, const support::FileReader& read) {
  ProfileTrust trust;
  if (keys.cafile) {
    auto pem = ReadTrustFile("cafile", *keys.cafile, read);
    if (!pem.ok()) return pem.err;
    if (Certificates(pem.value).empty()) return Refuse("cafile", *keys.cafile + " holds no PEM certificate");
    trust.ca_pem = std::move(pem.value);
    trust.ca_path = *keys.cafile;
  }
  if (keys.clientcert || keys.clientkey) {
    if (auto err = LoadClientPair(keys, read, trust)) return err;
  }
  if (keys.pin) {
    auto pins = CheckPins(*keys.pin);
    if (!pins.ok()) return pins.err;
    trust.pins = std::move(pins.value);
  }
  if (keys.proxy) {
    auto proxy = CheckProxy(*keys.proxy);
    if (!proxy.ok()) return proxy.err;
    trust.proxy = std::move(proxy.value);
  }
  return trust;
}

void ApplyProfileTrust(std::shared_ptr<const ProfileTrust> trust, CurlOptions& options) {
  if (!trust) return;
  // The profile's proxy is used for every request: no NO_PROXY list applies.
  if (trust->proxy) options.proxy = ProxySettings{*trust->proxy, ""};
  options.trust.profile = std::move(trust);
}

std::string PublicKeyPin(X509* cert) {
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
  if (len <= 0) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  const bool ok = EVP_Digest(der, static_cast<std::size_t>(len), digest, &digest_len, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!ok) return "";
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(digest_len));
  return "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

std::string DescribeCertificate(X509* cert) {
  if (!cert) return "";
  return "subject " + NameText(X509_get_subject_name(cert)) + "; issuer " + NameText(X509_get_issuer_name(cert)) +
         "; valid for " + AltNames(cert) + "; valid from " + TimeText(X509_get0_notBefore(cert)) + " to " +
         TimeText(X509_get0_notAfter(cert)) + "; pin " + PublicKeyPin(cert);
}

}  // namespace runtime
