/*
 * Collects what one request will carry and words the errors for answers that went wrong. Parameter
 * objects and auth writers call the setters in turn, and BuildPath later fills the path pattern
 * from the stored values. Of the setters only SetHeaderParam can fail; the others return null so
 * that callers handle them all alike. The API key writer goes through the same setters, so a key
 * sent as a header is validated like other headers.
 */
#include "runtime/client.h"

#include <strings.h>

#include "runtime/encoding.h"
#include "support/termsafe.h"

namespace runtime {

support::Error ClientRequest::SetTimeout(Duration timeout) {
  timeout_ = timeout;
  return nullptr;
}

support::Error ClientRequest::SetPathParam(const std::string& name, std::string value) {
  path_params_[name] = std::move(value);
  return nullptr;
}

support::Error ClientRequest::SetQueryParam(const std::string& name, std::vector<std::string> values) {
  // Replaces the whole list: values set earlier under this name are dropped, not added to.
  query_[name] = std::move(values);
  return nullptr;
}

support::Error ClientRequest::SetBodyParam(std::shared_ptr<const RequestBody> body) {
  body_ = std::move(body);
  return nullptr;
}

support::Error ClientRequest::SetHeaderParam(const std::string& name, std::string value) {
  // Checked before the list is touched, so a refused header leaves the earlier one in place.
  if (auto err = ValidateHeader(name, value)) return err;
  for (auto& [key, old] : headers_) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) {
      // Only the value changes: after "X-Key", setting "x-key" keeps the first spelling and
      // position.
      old = std::move(value);
      return nullptr;
    }
  }
  headers_.emplace_back(name, std::move(value));
  return nullptr;
}

std::string ClientRequest::BuildPath(std::string_view base_path) const {
  // Joined before substitution, so a value's dots and slashes never take part.
  std::string path = JoinPath(base_path, path_pattern_);
  // A parameter without a placeholder changes nothing, and a placeholder without a parameter stays
  // in the path as written.
  for (const auto& [name, value] : path_params_) {
    const std::string placeholder = "{" + name + "}";
    const std::string escaped = PathEscape(value);
    // The search resumes behind the inserted text, so a value is not searched for its own
    // placeholder. With id = 7, "/a/{id}/{id}" matches at 3, resumes at 4 and ends as "/a/7/7".
    for (size_t at = path.find(placeholder); at != std::string::npos; at = path.find(placeholder, at + escaped.size())) {
      path.replace(at, placeholder.size(), escaped);
    }
  }
  return path;
}

namespace {

class APIKeyWriter : public AuthInfoWriter {
 public:
  APIKeyWriter(std::string name, std::string in, std::function<support::Result<std::string>()> value)
      : name_(std::move(name)), in_(std::move(in)), value_(std::move(value)) {}

  support::Error AuthenticateRequest(ClientRequest& request, const support::FormatRegistry&) const override {
    // Tested first, so a wrong location fails without asking for the key.
    if (in_ != "header" && in_ != "query") return support::NewError("unknown API key location \"" + in_ + "\"");
    auto value = value_();
    if (!value.ok()) return value.err;
    if (in_ == "header") return request.SetHeaderParam(name_, value.value);
    return request.SetQueryParam(name_, {value.value});
  }

 private:
  std::string name_;
  std::string in_;
  std::function<support::Result<std::string>()> value_;
};

// Server-chosen texts go into error messages: keep them on one line, short,
// and free of anything that would steer a terminal.
std::string Printable(std::string_view text) {
  static constexpr size_t kMax = 200;
  // The cut counts raw bytes before cleaning: 200 bytes pass whole, 201 lose the last one and gain
  // the dots.
  std::string out = support::TerminalSafeLine(text.substr(0, kMax));
  if (text.size() > kMax) out += "...";
  return out;
}

}  // namespace

std::shared_ptr<AuthInfoWriter> APIKeyAuth(std::string name, std::string in, std::string value) {
  // A lambda converts to std::function but not to std::string, so this picks the other overload
  // and does not call itself.
  return APIKeyAuth(std::move(name), std::move(in),
                    [value = std::move(value)]() -> support::Result<std::string> { return value; });
}

std::shared_ptr<AuthInfoWriter> APIKeyAuth(std::string name, std::string in,
                                           std::function<support::Result<std::string>()> value) {
  return std::make_shared<APIKeyWriter>(std::move(name), std::move(in), std::move(value));
}

std::string ClientResponse::Describe() const {
  return "&{Code:" + std::to_string(Code()) + " Message:" + Printable(Message()) +
         " ContentType:" + Printable(GetHeader("Content-Type")) + "}";
}

std::string APIError::Error() const {
  return operation_name_ + " (status " + std::to_string(code_) + "): " + response_.Describe() + " ";
}

support::Error NewAPIError(std::string operation_name, const ClientResponse& response, int code) {
  // The error holds its own copy of the response, body included, and so may outlive the caller's.
  return std::make_shared<const APIError>(std::move(operation_name), response, code);
}

}  // namespace runtime
