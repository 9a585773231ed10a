/*
 * Answers HTTP requests from a list of stubs instead of a network. Do records each request and
 * hands it to the first unused stub that matches; Verify then reports stubs left over and requests
 * that found none. The destructor runs Verify if the test has not, and one mutex guards the lists.
 */
#include "tests/testsupport/stub_client.h"

#include <gtest/gtest.h>

namespace testsupport {

std::string UrlPath(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (start == std::string::npos) return "/";
  return url.substr(start, url.find('?', start) - start);
}

std::string UrlQuery(const std::string& url) {
  const size_t q = url.find('?');
  return q == std::string::npos ? "" : url.substr(q + 1);
}

RequestMatcher MatchRequest(std::string method, std::string path) {
  return [method = std::move(method), path = std::move(path)](const runtime::HttpRequest& r) {
    return r.method == method && UrlPath(r.url) == path;
  };
}

Responder Reply(int status, runtime::Headers headers, std::string body) {
  return [=](const runtime::HttpRequest&) -> support::Result<runtime::HttpResponse> {
    runtime::HttpResponse response;
    response.status_code = status;
    response.headers = headers;
    response.body = body;
    return response;
  };
}

Responder ReplyError(std::string text) {
  return [text = std::move(text)](const runtime::HttpRequest&) -> support::Result<runtime::HttpResponse> {
    return support::NewError(text);
  };
}

StubClient::~StubClient() {
  if (!verified_) Verify();
}

void StubClient::Register(RequestMatcher matcher, Responder responder, std::string description) {
  std::lock_guard<std::mutex> lock(mu_);
  stubs_.push_back(Stub{std::move(matcher), std::move(responder), std::move(description)});
}

support::Result<runtime::HttpResponse> StubClient::Do(const runtime::HttpRequest& request) {
  Responder responder;
  {
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(request);
    for (auto& stub : stubs_) {
      // A stub serves one request, so two equal stubs answer two equal requests in registration
      // order.
      if (!stub.used && stub.matcher(request)) {
        stub.used = true;
        responder = stub.responder;
        break;
      }
    }
    if (!responder) {
      const std::string what = request.method + " " + request.url;
      unmatched_.push_back(what);
      return support::NewError("no registered stub matched " + what);
    }
  }
  // Called on a copy after the lock is released, so a responder may itself use this client without
  // deadlock.
  return responder(request);
}

void StubClient::Verify() {
  std::lock_guard<std::mutex> lock(mu_);
  verified_ = true;
  for (const auto& stub : stubs_) {
    if (!stub.used) ADD_FAILURE() << "stub never used: " << stub.description;
  }
  for (const auto& what : unmatched_) ADD_FAILURE() << "request without a stub: " << what;
  unmatched_.clear();
}

std::vector<runtime::HttpRequest> StubClient::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

}  // namespace testsupport
