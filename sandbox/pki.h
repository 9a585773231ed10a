// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, written as PEM files into a private directory that
// goes away with the object. EC P-256 keys, so making one takes milliseconds.
#pragma once

#include <memory>
#include <string>

#include "sandbox/files.h"
#include "support/error.h"

namespace sandbox {

// What the server certificate says; the defaults make a good one.
struct CertificateShape {
  std::string common_name = "127.0.0.1";
  std::string names = "IP:127.0.0.1,DNS:localhost";  // subjectAltName; empty: none at all
  long valid_for_seconds = 30L * 24 * 3600;           // from an hour ago; under 3600: already expired
};

class Pki {
 public:
  using Shape = CertificateShape;

  // Makes the CA (valid from an hour ago for 30 days), the server key and
  // certificate, and writes them; the CA also under its hashed name, so the
  // directory works as a CA directory (SSL_CERT_DIR).
  static support::Result<std::shared_ptr<const Pki>> Create(const Shape& shape = {});

  const std::string& ca_file() const { return ca_file_; }      // trust this one
  const std::string& ca_dir() const { return dir_->path(); }   // hashed directory holding the CA
  const std::string& cert_file() const { return cert_file_; }  // server certificate, then the CA
  const std::string& key_file() const { return key_file_; }    // mode 0600
  // A client certificate the CA signed (clientAuth) and its key, for a
  // server that asks clients for one.
  const std::string& client_cert_pem() const { return client_cert_pem_; }
  const std::string& client_key_pem() const { return client_key_pem_; }
  const std::string& client_cert_file() const { return client_cert_file_; }
  const std::string& client_key_file() const { return client_key_file_; }  // mode 0600

 private:
  Pki() = default;
  std::unique_ptr<OwnedDir> dir_;
  std::string ca_file_;
  std::string cert_file_;
  std::string key_file_;
  std::string client_cert_pem_;
  std::string client_key_pem_;
  std::string client_cert_file_;
  std::string client_key_file_;
};

}  // namespace sandbox
