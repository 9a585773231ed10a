// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost (or another shape), made at test time by the
// sandbox's certificate maker and written as PEM files.
#pragma once

#include <memory>
#include <string>

#include "sandbox/pki.h"

namespace testsupport {

class TestPki {
 public:
  using Shape = sandbox::Pki::Shape;

  TestPki() : TestPki(Shape{}) {}
  // Fails the test (and throws) when the certificates cannot be made.
  explicit TestPki(const Shape& shape);

  const std::string& ca_file() const { return pki_->ca_file(); }      // trust this one
  const std::string& ca_dir() const { return pki_->ca_dir(); }        // hashed directory holding the CA
  const std::string& cert_file() const { return pki_->cert_file(); }  // server chain
  const std::string& key_file() const { return pki_->key_file(); }
  // A client certificate the CA signed, and its key (PEM text).
  const std::string& client_cert_pem() const { return pki_->client_cert_pem(); }
  const std::string& client_key_pem() const { return pki_->client_key_pem(); }
  const std::string& client_cert_file() const { return pki_->client_cert_file(); }
  const std::string& client_key_file() const { return pki_->client_key_file(); }

 private:
  std::shared_ptr<const sandbox::Pki> pki_;
};

}  // namespace testsupport
