// The request writer and the response seen by the endpoint layer: parameter
// objects write into a ClientRequest, readers read a ClientResponse.
#pragma once

#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/context.h"
#include "runtime/http.h"
#include "runtime/media.h"
#include "support/error.h"

namespace support {
class FormatRegistry;
}

namespace runtime {

// The time-out a request gets when its writer sets none.
inline constexpr Duration kDefaultTimeout = std::chrono::seconds(30);

// What the parameter object and the auth writer put into one request. The
// transport turns it into an HttpRequest; tests read it back through the getters.
class ClientRequest {
 public:
  ClientRequest(std::string method, std::string path_pattern)
      : method_(std::move(method)), path_pattern_(std::move(path_pattern)) {}

  support::Error SetTimeout(Duration timeout);
  // The value replaces every "{name}" of the pattern, percent-encoded as one segment.
  support::Error SetPathParam(const std::string& name, std::string value);
  support::Error SetQueryParam(const std::string& name, std::vector<std::string> values);
  // Null clears the body.
  support::Error SetBodyParam(std::shared_ptr<const RequestBody> body);
  // Replaces a header of the same name (any case); an empty value is sent as such.
  support::Error SetHeaderParam(const std::string& name, std::string value);

  const std::string& Method() const { return method_; }
  const std::string& PathPattern() const { return path_pattern_; }
  Duration Timeout() const { return timeout_; }
  const std::map<std::string, std::vector<std::string>>& QueryParams() const { return query_; }
  const std::shared_ptr<const RequestBody>& BodyParam() const { return body_; }
  const Headers& HeaderParams() const { return headers_; }

  // The pattern joined to the base path, path parameters substituted.
  std::string BuildPath(std::string_view base_path) const;

 private:
  std::string method_;
  std::string path_pattern_;
  Duration timeout_ = kDefaultTimeout;
  std::map<std::string, std::string> path_params_;
  std::map<std::string, std::vector<std::string>> query_;
  std::shared_ptr<const RequestBody> body_;
  Headers headers_;
};

// A parameter object. May store defaults back into itself, hence not const.
class ClientRequestWriter {
 public:
  virtual ~ClientRequestWriter() = default;
  virtual support::Error WriteToRequest(ClientRequest& request, const support::FormatRegistry& formats) = 0;
};

class AuthInfoWriter {
 public:
  virtual ~AuthInfoWriter() = default;
  virtual support::Error AuthenticateRequest(ClientRequest& request,
                                             const support::FormatRegistry& formats) const = 0;
};

// An API key sent as header ("header") or query parameter ("query") under
// `name`; the value goes out unchanged, also when empty. Another `in` makes
// every request fail.
std::shared_ptr<AuthInfoWriter> APIKeyAuth(std::string name, std::string in, std::string value);
// The same with a key that may change between requests: `value` is asked for
// as each request is written, and its failure fails that request.
std::shared_ptr<AuthInfoWriter> APIKeyAuth(std::string name, std::string in,
                                           std::function<support::Result<std::string>()> value);

// The answer as the endpoint readers see it.
class ClientResponse {
 public:
  ClientResponse() = default;
  explicit ClientResponse(HttpResponse response) : response_(std::move(response)) {}

  int Code() const { return response_.status_code; }
  const std::string& Message() const { return response_.reason; }
  std::string GetHeader(std::string_view name) const { return response_.Header(name); }
  std::string_view Body() const { return response_.body; }

  // Short and stable, for error texts: &{Code:502 Message:Bad Gateway
  // ContentType:text/html}. Never the body or any other header.
  std::string Describe() const;

 private:
  HttpResponse response_;
};

// Every typed response, success or failure, is an ErrorValue: `value` carries
// the result, `err` the failure.
class ClientResponseReader {
 public:
  virtual ~ClientResponseReader() = default;
  virtual support::ReaderResult ReadResponse(const ClientResponse& response,
                                             const BodyReader& consumer) const = 0;
};

// The answer to a status no reader documents.
class APIError : public support::ErrorValue {
 public:
  APIError(std::string operation_name, ClientResponse response, int code)
      : operation_name_(std::move(operation_name)), response_(std::move(response)), code_(code) {}

  // "<operation name> (status <code>): <response described> "
  std::string Error() const override;

  const std::string& OperationName() const { return operation_name_; }
  const ClientResponse& Response() const { return response_; }
  int Code() const { return code_; }

 private:
  std::string operation_name_;
  ClientResponse response_;
  int code_;
};

// The generic error the readers return for an undocumented status.
support::Error NewAPIError(std::string operation_name, const ClientResponse& response, int code);

// A whole answer that no reader was given (its media type has no consumer):
// the failure's own text, and the answer for a caller that reports its status.
class UnreadAnswer : public support::ErrorValue {
 public:
  UnreadAnswer(support::Error cause, ClientResponse response)
      : cause_(std::move(cause)), response_(std::move(response)) {}

  std::string Error() const override { return cause_->Error(); }
  const ClientResponse& Response() const { return response_; }

 private:
  support::Error cause_;
  ClientResponse response_;
};

}  // namespace runtime
