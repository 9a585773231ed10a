// A loopback HTTPS front for a mock server that speaks plain HTTP: it stands
// for the service at https://127.0.0.1:PORT<base_path>, takes the base path
// off each request and forwards method, path, query, headers and body to
// http://127.0.0.1:<upstream_port>, and returns the mock's answer as it came.
// A case can have the mock asked for a given answer: each forwarded request
// then carries "Prefer: <value>" (the mock's way of choosing a documented
// status or example). Every exchange is recorded, with the mock's
// "sl-violations" answer header, the mock's report of what in the request
// broke the contract.
//
//   ContractFront front(mock_port, "/alpha");
//   front.StartCase({"code=404"});
//   ... run the client against https://front.host()/alpha, trusting front.ca_file() ...
//   for (const auto& x : front.Exchanges()) EXPECT_EQ(x.violations, "");
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/testsupport/https_server.h"
#include "tests/testsupport/pki.h"

namespace testsupport {

struct ForwardedExchange {
  RecordedRequest request;  // as the client sent it, base path included
  std::string prefer;       // the Prefer value added, "" for none
  int status = 0;           // the answer passed back (502 when the mock could not be reached)
  std::string content_type;
  HeaderList headers;  // the others, passed back too
  std::string body;
  // The mock's "sl-violations" header, its problem document when it could not
  // serve the request at all, or the front's own finding (a request outside
  // the base path, a mock that did not answer); "" when clean.
  std::string violations;
};

class ContractFront {
 public:
  ContractFront(int upstream_port, std::string base_path,
                std::shared_ptr<const TestPki> pki = std::make_shared<const TestPki>());
  ~ContractFront();
  ContractFront(const ContractFront&) = delete;
  ContractFront& operator=(const ContractFront&) = delete;

  // Forgets the exchanges so far. The i-th request from now on (counted from
  // 0) carries prefer[i], the last value for the requests past the list's
  // end; an empty list adds no Prefer header.
  void StartCase(std::vector<std::string> prefer);
  std::vector<ForwardedExchange> Exchanges() const;

  int port() const { return listener_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  const std::string& ca_file() const { return pki_->ca_file(); }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  ForwardedExchange Forward(const httplib::Request& request, const std::string& target, const std::string& prefer);

  int upstream_port_;
  std::string base_path_;
  std::shared_ptr<const TestPki> pki_;
  std::unique_ptr<LoopbackListener> listener_;

  mutable std::mutex mu_;
  std::vector<std::string> prefer_;
  std::vector<ForwardedExchange> exchanges_;
};

}  // namespace testsupport
