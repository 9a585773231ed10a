// The HTTP seam under the client runtime: plain request and response values,
// an injectable client interface, and the libcurl client used in production.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/context.h"
#include "runtime/proxy.h"
#include "runtime/system_store.h"
#include "support/error.h"

namespace runtime {

// Header fields in the order they are sent or were received.
using Headers = std::vector<std::pair<std::string, std::string>>;

// The first value of a header, its name compared without regard to case;
// nullopt when absent (an empty value is present).
std::optional<std::string> FindHeader(const Headers& headers, std::string_view name);

// Refuses a name that is not an HTTP token and a value with line breaks or other
// control bytes (header injection). The text names the header, never the value.
support::Error ValidateHeader(std::string_view name, std::string_view value);

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // absolute, already encoded
  Headers headers;
  std::optional<std::string> body;  // unset: no body at all
  // Bounds the whole exchange when no context is given; zero means unbounded.
  Duration timeout{0};
  // When set, it alone governs cancellation (deadline and Cancel()).
  std::shared_ptr<RequestContext> context;
};

// "GET https://host/path": the method and the URL without its query, enough
// to say where a failure happened, and a query never leaks into an error text.
std::string Where(const HttpRequest& request);

struct HttpResponse {
  int status_code = 0;
  std::string reason;  // as the server sent it, possibly empty
  Headers headers;
  std::string body;

  // The header's first value, or "" when absent.
  std::string Header(std::string_view name) const { return FindHeader(headers, name).value_or(""); }
};

// How far a request got before its transport failed: what decides whether it
// may be sent again.
enum class FailureStage {
  kNotSent,         // no connection was made: the server saw nothing
  kTimedOut,        // the time-out ended it; the server may have acted
  kConnectionLost,  // the connection broke after the request went out
  kOther,           // anything else (a certificate, a size cap, a bad answer)
};

// A transport failure: its text, and the stage it happened at.
class TransportError : public support::ErrorValue {
 public:
  TransportError(std::string text, FailureStage stage) : text_(std::move(text)), stage_(stage) {}
  std::string Error() const override { return text_; }
  FailureStage Stage() const { return stage_; }

 private:
  std::string text_;
  FailureStage stage_;
};

// Sends one request. Implementations: the curl client below, the stub client
// of the tests, or whatever a caller injects.
class HTTPClient {
 public:
  virtual ~HTTPClient() = default;
  virtual support::Result<HttpResponse> Do(const HttpRequest& request) = 0;
  // The proxy `request` goes through, "" when it goes straight to the server.
  virtual std::string ProxyFor(const HttpRequest&) const { return ""; }
  // Lines a trace shows before each request about the trust in use; none
  // unless a profile chose it.
  virtual std::vector<std::string> TrustNotes() const { return {}; }
  // Whether pins are configured: a successful request then proved the
  // server's key against them.
  virtual bool HasPins() const { return false; }
};

struct ProfileTrust;  // runtime/trust.h

// Which certificate authorities to trust. Both empty: the system's store.
struct TrustOptions {
  std::string ca_file;  // PEM bundle, trusted instead of the system's
  std::string ca_dir;   // hashed directory, trusted instead of the system's
  // A profile's own trust, read and checked (runtime/trust.h): its CAs replace
  // the two above for the server (an https:// proxy keeps them), its client
  // certificate and pins are used. Null: the profile shapes nothing.
  std::shared_ptr<const ProfileTrust> profile{};
  // The system's store, when neither of the first two is set. Unset: the
  // client looks for it (runtime/system_store.h); tests set one.
  std::optional<SystemStore> system{};
};

// SSL_CERT_FILE and SSL_CERT_DIR through the caller's environment reader;
// unset and empty variables count as absent.
TrustOptions TrustFromEnvironment(
    const std::function<std::optional<std::string>(const std::string&)>& getenv);

// The largest response body accepted; a longer one is a transport failure.
// The largest answer of this API (a page of 25 audit-log entries, a whitelist)
// is a few KB: what a body costs to read grows with it.
inline constexpr std::size_t kMaxResponseBody = std::size_t{4} << 20;
// The largest block of response header lines accepted.
inline constexpr std::size_t kMaxResponseHeaders = std::size_t{256} << 10;

// TLS sessions shared between clients, so that a later connection resumes
// the session of an earlier one instead of a full handshake. Thread-safe.
class SessionCache;
std::shared_ptr<SessionCache> NewSessionCache();

struct CurlOptions {
  TrustOptions trust;
  std::size_t max_body = kMaxResponseBody;  // smaller only in tests
  // Shared with other clients; null: this client's own sessions only.
  std::shared_ptr<SessionCache> sessions;
  // When it turns true, a request under way stops with the text "aborted".
  const std::atomic<bool>* abort = nullptr;
  ProxySettings proxy{};  // none: every request goes straight to the server
};

// A client over one libcurl handle, so consecutive requests reuse the
// connection. HTTPS only, peer and host name always verified, redirects
// returned as they are, HTTPS tunnelled through the proxy `options.proxy`
// names (CONNECT), with the same trust for an https:// proxy.
// Calls are serialised; the client must outlive no libcurl global state.
std::shared_ptr<HTTPClient> NewCurlClient(CurlOptions options = {});
// The trust (SSL_CERT_FILE, SSL_CERT_DIR) and the proxy (https_proxy and the
// rest) that the environment names, read through `getenv`.
CurlOptions CurlOptionsFromEnvironment(const std::function<std::optional<std::string>(const std::string&)>& getenv);
inline std::shared_ptr<HTTPClient> NewCurlClient(TrustOptions trust) {
  CurlOptions options;
  options.trust = std::move(trust);
  return NewCurlClient(std::move(options));
}

}  // namespace runtime
