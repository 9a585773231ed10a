// The profile's trust keys read and checked before any request, and the
// certificate a server presented, described for an operator who must decide
// whether to trust it.
#pragma once

#include <optional>
#include <string>

#include "runtime/http.h"
#include "support/error.h"
#include "support/trust.h"

typedef struct x509_st X509;

namespace runtime {

// What the profile's keys hold, checked: the files' PEM text in memory (the
// TLS library gets it from there, never from the path again).
struct ProfileTrust {
  std::string ca_pem;      // empty: the profile names no cafile
  std::string ca_path;
  std::string cert_pem;    // with key_pem, or both empty
  std::string key_pem;
  std::string cert_subject;
  std::string pins;        // "sha256//A;sha256//B" as libcurl takes it; empty: none
  std::optional<std::string> proxy;  // "" for direct; unset: the environment decides
};

// Reads the files `keys` name through `read` (null: from disk, at most
// support::kMaxTrustFileBytes each) and checks them: PEM certificates, a key
// that is not encrypted, readable by its owner only and belonging to the
// certificate, well-formed pins and proxy. Failure texts name the key and the
// path, never a file's content.
support::Result<ProfileTrust> LoadProfileTrust(const support::TrustKeys& keys, const support::FileReader& read = nullptr);

// `options` with the profile's trust on top: its CAs replace the server's
// trust (an https:// proxy keeps the environment's), its certificate, pins
// and proxy are used.
void ApplyProfileTrust(std::shared_ptr<const ProfileTrust> trust, CurlOptions& options);

// "sha256//BASE64" of a certificate's public key, as pins are written.
std::string PublicKeyPin(X509* cert);

// What a certificate says, terminal-safe, for a failed check: subject,
// issuer, the names and addresses it is valid for, its validity and its pin.
std::string DescribeCertificate(X509* cert);

}  // namespace runtime
