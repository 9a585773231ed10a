// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, written as PEM files into a private directory that
// goes away with the object. EC P-256 keys, so making one takes milliseconds.
#pragma once

#include <memory>
#include <string>

#include "sandbox/files.h"
#include "support/error.h"

namespace sandbox {

class Pki {
 public:
  // Makes the CA, the server key and certificate (valid from an hour ago for
  // `days` days) and writes them; the CA also under its hashed name, so the
  // directory works as a CA directory (SSL_CERT_DIR).
  static support::Result<std::shared_ptr<const Pki>> Create(int days = 30);

  const std::string& ca_file() const { return ca_file_; }      // trust this one
  const std::string& ca_dir() const { return dir_->path(); }   // hashed directory holding the CA
  const std::string& cert_file() const { return cert_file_; }  // server certificate, then the CA
  const std::string& key_file() const { return key_file_; }    // mode 0600

 private:
  Pki() = default;
  std::unique_ptr<OwnedDir> dir_;
  std::string ca_file_;
  std::string cert_file_;
  std::string key_file_;
};

}  // namespace sandbox
