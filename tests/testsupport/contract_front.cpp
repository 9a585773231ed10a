#include "tests/testsupport/contract_front.h"

#include <strings.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

// Headers that belong to one connection, not to the request: the library
// writes its own for the forwarded request and for the answer.
bool IsHopByHop(const std::string& name) {
  for (const char* hop : {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive", "Prefer"}) {
    if (strcasecmp(name.c_str(), hop) == 0) return true;
  }
  return false;
}

}  // namespace

ContractFront::ContractFront(int upstream_port, std::string base_path, std::shared_ptr<const TestPki> pki)
    : upstream_port_(upstream_port), base_path_(std::move(base_path)), pki_(std::move(pki)) {
  listener_ = std::make_unique<LoopbackListener>(
      *pki_, [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
}

// The handler uses the members below the listener: stop it before they go.
ContractFront::~ContractFront() { listener_->Stop(); }

void ContractFront::StartCase(std::vector<std::string> prefer) {
  std::lock_guard<std::mutex> lock(mu_);
  prefer_ = std::move(prefer);
  exchanges_.clear();
}

std::vector<ForwardedExchange> ContractFront::Exchanges() const {
  std::lock_guard<std::mutex> lock(mu_);
  return exchanges_;
}

void ContractFront::Handle(const httplib::Request& req, httplib::Response& res) {
  std::string prefer;
  std::size_t slot = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    slot = exchanges_.size();
    if (!prefer_.empty()) prefer = prefer_[std::min(slot, prefer_.size() - 1)];
    // Holds the place, so that the Prefer values follow the order of arrival.
    exchanges_.emplace_back();
  }
  ForwardedExchange exchange;
  if (req.target == base_path_ || req.target.starts_with(base_path_ + "/") ||
      req.target.starts_with(base_path_ + "?")) {
    exchange = Forward(req, req.target.substr(base_path_.size()), prefer);
  } else {
    exchange.request = Record(req);
    exchange.status = 404;
    exchange.violations = "the request is outside the base path " + base_path_;
  }
  res.status = exchange.status;
  for (const auto& [name, value] : exchange.headers) res.set_header(name.c_str(), value);
  if (!exchange.content_type.empty() || !exchange.body.empty()) {
    res.set_content(exchange.body, exchange.content_type.c_str());
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (slot < exchanges_.size()) exchanges_[slot] = std::move(exchange);
}

ForwardedExchange ContractFront::Forward(const httplib::Request& req, const std::string& target,
                                         const std::string& prefer) {
  ForwardedExchange exchange;
  exchange.request = Record(req);
  exchange.prefer = prefer;

  httplib::Request forwarded;
  forwarded.method = req.method;
  forwarded.path = target.empty() ? "/" : target;
  for (const auto& [name, value] : exchange.request.headers) {
    if (!IsHopByHop(name)) forwarded.headers.emplace(name, value);
  }
  if (!prefer.empty()) forwarded.headers.emplace("Prefer", prefer);
  forwarded.body = req.body;

  httplib::Client upstream("127.0.0.1", upstream_port_);
  upstream.set_url_encode(false);  // the path and query go on as the client encoded them
  upstream.set_read_timeout(60, 0);
  httplib::Response answer;
  httplib::Error error = httplib::Error::Success;
  if (!upstream.send(forwarded, answer, error)) {
    exchange.status = 502;
    exchange.violations = "the mock server did not answer: " + httplib::to_string(error);
    return exchange;
  }
  exchange.status = answer.status;
  for (const auto& [name, value] : answer.headers) {
    if (!IsHopByHop(name) && strcasecmp(name.c_str(), "Content-Type") != 0) exchange.headers.emplace_back(name, value);
  }
  exchange.content_type = answer.get_header_value("Content-Type");
  exchange.body = answer.body;
  exchange.violations = answer.get_header_value("sl-violations");
  // The mock's own failures (no route, no such method, nothing acceptable)
  // come as a problem document without that header.
  if (exchange.violations.empty() && exchange.content_type.starts_with("application/problem+json")) {
    exchange.violations = answer.body;
  }
  return exchange;
}

}  // namespace testsupport
