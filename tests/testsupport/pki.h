// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, made at test time and written as PEM files.
#pragma once

#include <string>

#include "tests/testsupport/tempdir.h"

namespace testsupport {

class TestPki {
 public:
  TestPki();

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
