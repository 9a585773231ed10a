// A bare TLS server on 127.0.0.1 for what the scripted server cannot show:
// it records every request byte for byte (head and Content-Length body) and
// answers each connection with the same raw bytes, then closes it. An empty
// answer closes the connection without a word.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/testsupport/pki.h"

namespace testsupport {

class RawTlsServer {
 public:
  explicit RawTlsServer(std::string raw_response, std::shared_ptr<const TestPki> pki = nullptr);
  ~RawTlsServer();
  RawTlsServer(const RawTlsServer&) = delete;
  RawTlsServer& operator=(const RawTlsServer&) = delete;

  std::vector<std::string> Requests() const;
  // From now on a connection is reset once the request's head is read, while
  // its body may still be on its way: the client's send fails mid-request.
  void ResetAfterHead() { reset_after_head_ = true; }

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& ca_file() const { return pki_->ca_file(); }

 private:
  void Serve();
  void ServeOne(int fd);

  std::shared_ptr<const TestPki> pki_;
  std::string response_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reset_after_head_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
};

}  // namespace testsupport
