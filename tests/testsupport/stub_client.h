// An in-process HTTPClient for tests that need no socket. Each stub (a matcher
// and a responder) answers one request; a request no stub matches is an error
// (and fails the test at Verify); Verify also fails on stubs never used. The
// destructor verifies when the test did not.
//
//   auto stub = std::make_shared<StubClient>();
//   stub->Register(MatchRequest("GET", "/alpha/appliances/" + id),
//                  Reply(200, {{"Content-Type", "application/json"}}, body));
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/http.h"

namespace testsupport {

using RequestMatcher = std::function<bool(const runtime::HttpRequest&)>;
using Responder = std::function<support::Result<runtime::HttpResponse>(const runtime::HttpRequest&)>;

// Method and the URL's path (without query) equal to these.
RequestMatcher MatchRequest(std::string method, std::string path);
// A canned answer.
Responder Reply(int status, runtime::Headers headers = {}, std::string body = {});
// A transport failure with this text.
Responder ReplyError(std::string text);

class StubClient : public runtime::HTTPClient {
 public:
  ~StubClient() override;

  // `description` names the stub in failure messages.
  void Register(RequestMatcher matcher, Responder responder, std::string description = "stub");

  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest& request) override;

  void Verify();
  std::vector<runtime::HttpRequest> Requests() const;

 private:
  struct Stub {
    RequestMatcher matcher;
    Responder responder;
    std::string description;
    bool used = false;
  };
  mutable std::mutex mu_;
  std::vector<Stub> stubs_;
  std::vector<runtime::HttpRequest> requests_;
  std::vector<std::string> unmatched_;
  bool verified_ = false;
};

// The path of an absolute URL, without query: "https://h:1/a/b?x" -> "/a/b".
std::string UrlPath(const std::string& url);
// The query of a URL without "?", "" when none.
std::string UrlQuery(const std::string& url);

}  // namespace testsupport
