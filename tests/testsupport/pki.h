// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, made at test time and written as PEM files.
#pragma once

#include <string>

#include "tests/testsupport/tempdir.h"

namespace testsupport {

class TestPki {
 public:
  // What the server certificate says; the defaults make a good one.
  struct Shape {
    std::string common_name = "127.0.0.1";
    std::string names = "IP:127.0.0.1,DNS:localhost";  // subjectAltName
    long valid_for_seconds = 7 * 24 * 3600;            // from an hour ago; under 3600: expired
  };

  TestPki() : TestPki(Shape{}) {}
  explicit TestPki(const Shape& shape);

  const std::string& ca_file() const { return ca_file_; }      // trust this one
  const std::string& ca_dir() const { return dir_.path(); }    // hashed directory holding the CA
  const std::string& cert_file() const { return cert_file_; }  // server chain
  const std::string& key_file() const { return key_file_; }

 private:
  TempDir dir_;
  std::string ca_file_;
  std::string cert_file_;
  std::string key_file_;
};

}  // namespace testsupport
