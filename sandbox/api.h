// The appliance API as a function from request to response, independent of
// any socket: the HTTPS server feeds it, and tests may call it directly.
// Every answer carries a JSON:API document; failures an ErrorResponse body.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/store.h"

namespace sandbox {

struct Request {
  std::string method;
  std::string target;                     // path and query as sent, still percent-encoded
  std::optional<std::string> auth_token;  // the "X-Auth-Token" header, when sent
  std::string body;
  std::string client_ip;
};

struct Response {
  int status = 200;
  std::string body;                                          // a JSON:API document
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

// An error answer: {"errors":[{"detail":..,"status":..,"title":..}]}.
Response ErrorResponse(int status, std::string_view detail);

// What GET and DELETE /_sandbox/stats report and reset; the server supplies
// them. Without them the endpoint answers 404.
struct StatsHooks {
  std::function<json()> report;
  std::function<void()> reset;
};

class Api {
 public:
  // Serves the API under `base_path` ("" or, for instance, "/alpha").
  Api(Tokens tokens, std::string base_path, StatsHooks stats = {});
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  // Thread-safe: requests are served one at a time.
  Response Handle(const Request& request);

  // Whether `target` names a sandbox-only endpoint (under /_sandbox/), which
  // no fault applies to and no statistic counts.
  bool IsSandboxOnly(std::string_view target) const;

 private:
  class Impl;
  std::mutex mu_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sandbox
