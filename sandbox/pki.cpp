/*
 * Builds a certificate authority in memory, has it sign a server and a client certificate, and
 * writes the results as PEM files into an owned directory. Pki::Create drives it: NewKey makes the
 * keys, MakeCert fills in and signs the certificates, ToPem turns both into text. The CA has to
 * come first, because its key and name go into the other two. A failed step returns its error at
 * once, and the owning pointers release the OpenSSL objects made so far.
 */
#include "sandbox/pki.h"

#include <cstdio>
#include <vector>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace sandbox {

namespace {

// unique_ptr skips its deleter for null, so a failed OpenSSL allocation can be wrapped first and
// tested afterwards.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using KeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;
using CertPtr = Owned<X509, X509_free>;
using BioPtr = Owned<BIO, BIO_free_all>;
using BigNumPtr = Owned<BIGNUM, BN_free>;

// The newest OpenSSL failure as text, with what we were doing.
support::Error SslError(std::string_view doing) {
  std::string text = "cannot " + std::string(doing);
  if (const unsigned long code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  // Drops whatever else this thread has queued, so a later failure does not report leftovers of
  // this one.
  ERR_clear_error();
  return support::NewError(text);
}

// OpenSSL parses `value` in its configuration syntax. The context carries both certificates
// because "hash" is computed from the subject's public key and "keyid:always" takes the issuer's
// key identifier, so both must be in place before this call.
support::Error AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return SslError(std::string("make the certificate extension ") + value);
  const int ok = X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded.
  X509_EXTENSION_free(ext);
  return ok == 1 ? nullptr : SslError("add a certificate extension");
}

// The pointers are borrowed: the strings behind them must outlive the MakeCert call.
struct CertShape {
  const char* common_name;
  std::vector<std::pair<int, const char*>> extensions;
};

// A certificate for `key` named by `shape`, signed by `issuer_key` in the name of
// `issuer` (null: self-signed).
support::Result<CertPtr> MakeCert(const CertShape& shape, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
                                  long valid_for_seconds) {
  CertPtr cert(X509_new());
  if (!cert) return SslError("allocate a certificate");
  X509* x = cert.get();
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return SslError("draw a serial number");
  serial[0] &= 0x7F;  // a positive number
  BigNumPtr bn(BN_bin2bn(serial, sizeof serial, nullptr));
  // Version 2 on the wire means X.509 v3, which extensions need. Both times count from now and are
  // shifted back an hour, so the lifetime is exactly `valid_for_seconds`: 7200 ends an hour from
  // now, 1800 ended half an hour ago.
  if (!bn || X509_set_version(x, 2) != 1 || BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(x)) == nullptr ||
      X509_gmtime_adj(X509_getm_notBefore(x), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(x), valid_for_seconds - 3600) == nullptr ||
      X509_set_pubkey(x, key) != 1) {
    return SslError("fill in a certificate");
  }
  X509_NAME* name = X509_get_subject_name(x);
  if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("quorctl-sandbox"),
                                 -1, -1, 0) != 1 ||
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>(shape.common_name), -1, -1, 0) != 1) {
    return SslError("name a certificate");
  }
  // A self-signed certificate is its own issuer, so its subject must be complete before the name
  // is copied from it.
  X509* signer = issuer != nullptr ? issuer : x;
  if (X509_set_issuer_name(x, X509_get_subject_name(signer)) != 1) return SslError("set the issuer");
  for (const auto& [nid, value] : shape.extensions) {
    if (*value == '\0') continue;  // an empty value: no such extension
    if (auto err = AddExtension(x, signer, nid, value)) return err;
  }
  // Signing comes last because the signature covers all the fields set above.
  if (X509_sign(x, issuer_key, EVP_sha256()) == 0) return SslError("sign a certificate");
  return cert;
}

template <class Writer>
support::Result<std::string> ToPem(Writer write) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) return SslError("write PEM");
  char* data = nullptr;
  // `data` points into the BIO's own memory, so the text is copied out before the BIO is freed.
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

support::Result<std::string> CertPem(X509* cert) {
  return ToPem([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
}

support::Result<KeyPtr> NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return SslError("make an EC P-256 key");
  return key;
}

}  // namespace

support::Result<std::shared_ptr<const Pki>> Pki::Create(const Shape& shape) {
  std::shared_ptr<Pki> pki(new Pki());
  auto dir = OwnedDir::Create("quorctl-sandbox");
  if (!dir.ok()) return dir.err;
  pki->dir_ = std::move(dir.value);

  // The CA's private key is not among the files written below. It is gone when this function
  // returns, so nothing more can be signed by this CA.
  auto ca_key = NewKey();
  if (!ca_key.ok()) return ca_key.err;
  const CertShape ca_shape{"quorctl-sandbox throw-away CA",
                         {{NID_basic_constraints, "critical,CA:TRUE"},
                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                          {NID_subject_key_identifier, "hash"}}};
  // Uses the default lifetime, not the caller's: a `shape` that asks for an expired certificate
  // affects the server certificate alone.
  auto ca = MakeCert(ca_shape, ca_key.value.get(), nullptr, ca_key.value.get(), Shape{}.valid_for_seconds);
  if (!ca.ok()) return ca.err;

  auto server_key = NewKey();
  if (!server_key.ok()) return server_key.err;
  const CertShape server_shape{shape.common_name.c_str(),
                             {{NID_basic_constraints, "critical,CA:FALSE"},
                              {NID_key_usage, "critical,digitalSignature"},
                              {NID_ext_key_usage, "serverAuth"},
                              {NID_subject_alt_name, shape.names.c_str()},
                              {NID_authority_key_identifier, "keyid:always"}}};
  auto server =
      MakeCert(server_shape, server_key.value.get(), ca.value.get(), ca_key.value.get(), shape.valid_for_seconds);
  if (!server.ok()) return server.err;

  auto client_key = NewKey();
  if (!client_key.ok()) return client_key.err;
  const CertShape client_shape{"quorctl-sandbox client",
                               {{NID_basic_constraints, "critical,CA:FALSE"},
                                {NID_key_usage, "critical,digitalSignature"},
                                {NID_ext_key_usage, "clientAuth"},
                                {NID_authority_key_identifier, "keyid:always"}}};
  auto client = MakeCert(client_shape, client_key.value.get(), ca.value.get(), ca_key.value.get(),
                         Shape{}.valid_for_seconds);
  if (!client.ok()) return client.err;
  auto client_pem = CertPem(client.value.get());
  EVP_PKEY* raw_client_key = client_key.value.get();
  // No cipher and no passphrase: the key is written unencrypted, and its file relies on mode 0600.
  auto client_key_pem = ToPem([raw_client_key](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, raw_client_key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  if (!client_pem.ok()) return client_pem.err;
  if (!client_key_pem.ok()) return client_key_pem.err;
  pki->client_cert_pem_ = client_pem.value;
  pki->client_key_pem_ = client_key_pem.value;

  auto ca_pem = CertPem(ca.value.get());
  auto server_pem = CertPem(server.value.get());
  EVP_PKEY* raw_key = server_key.value.get();
  auto key_pem = ToPem([raw_key](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, raw_key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  for (const auto* pem : {&ca_pem, &server_pem, &key_pem}) {
    if (!pem->ok()) return pem->err;
  }

  // OpenSSL looks a CA up in a directory by its subject name hash, as eight hexadecimal digits and
  // a counter starting at 0. That makes 10 characters and the terminator, which fit in 16.
  char hashed[16];
  std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_NAME_hash_ex(X509_get_subject_name(ca.value.get()), nullptr,
                                                                    nullptr, nullptr));
  // `path` is the Pki member that receives the written file's path, null for the hashed copy,
  // which is found through the directory. server.pem puts the server's own certificate first, the
  // order OpenSSL expects of a chain file.
  struct File {
    std::string_view name;
    std::string content;
    int mode;
    std::string* path;
  } files[] = {
      {"ca.pem", ca_pem.value, 0644, &pki->ca_file_},
      {hashed, ca_pem.value, 0644, nullptr},
      {"server.pem", server_pem.value + ca_pem.value, 0644, &pki->cert_file_},
      {"server-key.pem", key_pem.value, 0600, &pki->key_file_},
      {"client.pem", client_pem.value, 0644, &pki->client_cert_file_},
      {"client-key.pem", client_key_pem.value, 0600, &pki->client_key_file_},
  };
  for (const File& f : files) {
    auto path = pki->dir_->Write(f.name, f.content, f.mode);
    if (!path.ok()) return path.err;
    if (f.path != nullptr) *f.path = path.value;
  }
  return std::shared_ptr<const Pki>(std::move(pki));
}

}  // namespace sandbox
