// The service layer: one plain operation per action of the tool. Operations
// take parsed values, call one endpoint, and return a plain record or an Error
// record; the commands see nothing else of the API client.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/stop.h"
#include "support/trust.h"
#include "support/url.h"
#include "support/uuid.h"

namespace runtime {
class AuthInfoWriter;
class HTTPClient;
class Pace;
class Runtime;
class SessionCache;
struct AttemptCount;
struct CurlOptions;
struct ProfileTrust;
}  // namespace runtime

namespace quorsvc {

namespace client {
class Appliance;
}

struct Appliance {
  support::UUID ID;
  std::string Status;
  std::string Created;
  std::string AuthToken;
};

struct Acl {
  std::string ID;
  std::string Status;
  support::UUID ApplianceID;
  std::string Path;
};

struct Passphrase {
  std::string ID;
  support::UUID ApplianceID;
  std::string Passphrase;
  std::string Created;
};

struct AuditLog {
  std::string ID;
  support::UUID ApplianceGuid;
  std::string Occurance;  // a fixed name, misspelt as it stands: keep it ("occurrence" on the wire)
  std::string EventID;
  std::string Name;
  std::string Details;
  std::string Description;
};

struct Meta {
  std::int64_t Count = 0;
  std::int64_t CurrentPage = 0;
  std::int64_t TotalPages = 0;
  std::int64_t FirstPage = 0;
  std::int64_t LastPage = 0;
  std::int64_t PerPage = 0;
};

struct PaginatedAuditLog {
  Meta Pagination;
  std::vector<AuditLog> Entries;
};

// The one failure the operations return. Status is the service's own status
// from its error object, -1 for a failure that could not be classified, 0 for
// a success answer that could not be used.
struct Error {
  std::string Title;
  std::string Detail;
  std::int64_t Status = 0;

  // What an HTTP answer said when the operation does not translate its status
  // (an undocumented 429, 500, 503, ...): the answer's status, and the first
  // error of its JSON:API error document, else its reason phrase and no
  // detail. JSON mode reports this in place of the three members above, which
  // the texts keep showing as they always have. Unset for a failure with no
  // answer, or with one that could not be read.
  struct Answer {
    std::int64_t Status = 0;
    std::string Title;
    std::string Detail;
  };
  std::optional<Answer> Received = std::nullopt;

  // "Request Error [<status>] <title>: <detail>"
  std::string Text() const;
};

// A result together with the Error that may have replaced it.
template <class T>
struct Result {
  T value{};
  std::optional<Error> err;

  Result(T v) : value(std::move(v)) {}    // NOLINT: implicit, so an operation returns either
  Result(Error e) : err(std::move(e)) {}  // NOLINT
  bool ok() const { return !err; }
};

// The runtime transport for a profile's service address: its host (and port),
// its path as base path ("/" when empty), the scheme https, and the JSON reader
// and writer also registered for "application/vnd.api+json". A null client
// means a libcurl client with the system's trust store.
std::shared_ptr<runtime::Runtime> NewTransport(const support::URL& dsn,
                                               std::shared_ptr<runtime::HTTPClient> http = nullptr);

// A profile's trust keys read and checked, once per run, before any request
// (runtime/trust.h says what is checked). Failure texts name the key and the
// path, never a file's content.
using Trust = std::shared_ptr<const runtime::ProfileTrust>;
support::Result<Trust> LoadTrust(const support::TrustKeys& keys, const support::FileReader& read = nullptr);

using Getenv = std::function<std::optional<std::string>(const std::string&)>;
// The libcurl client settings of a service: the trust and proxy the
// environment names, and the profile's `trust` (may be null) on top.
runtime::CurlOptions CurlOptionsFor(const Trust& trust, const Getenv& getenv);

class Service;

// The requests a Service sends, one row each (kRoutes in quorsvc/service.cpp):
// the endpoint, and the statuses whose answers it translates into its own
// error. A command's row names the one that does its work.
enum class Request {
  kRegister,
  kDeregister,
  kLookup,
  kSetStatus,
  kResetAuthToken,
  kLookupPassphrases,
  kGeneratePassphrase,
  kLookupPassphrase,
  kLookupAcl,
  kToggleAcl,
  kLookupNetworkAcl,
  kUpdateNetworkAcl,
  kLookupAuditLog,
};

struct Endpoint {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the API's path pattern: "/appliances/{guid}"
};
Endpoint EndpointOf(Request request);
// Whether `request` creates the appliance it names: a POST to the collection.
bool CreatesAppliance(Request request);

// What the Services of one run share, opaque to their callers: the pace (at
// most `rate` requests a second over all, rate <= 0: no limit; a Retry-After
// that pauses all), the run's stop (once halted nothing waits or starts, once
// aborted requests under way end), and the TLS sessions later connections
// resume.
class RunShared;
std::shared_ptr<RunShared> NewRunShared(double rate, std::shared_ptr<support::Stop> stop);

// The attempts of the requests one Service sends.
class Attempts {
 public:
  Attempts();
  // Of the last request: 0 before any, else 1 + its retries.
  int Last() const;
  // Why the last request's failure was not sent again although a request of
  // another method would have been, or the retries ran out or the run stopped:
  // "POST is never sent twice", "no retries left", "the run was stopped";
  // empty otherwise.
  std::string NotRetried() const;
  void Reset();
  // Requests from now on in a line's turn (runtime::AttemptCount says how);
  // both may be empty.
  void InTurn(std::function<bool()> turn, std::function<void()> sent);

 private:
  friend Service NewService(const struct ServiceOptions& options);
  std::shared_ptr<runtime::AttemptCount> count_;
};

// How a Service sends a request again, and what it shares with a run.
struct RetryOptions {
  int retries = 0;  // further attempts of a request that is safe to send again
  // Shared by every Service of a run; null: this Service's own pace, stop and
  // sessions, without a limit.
  std::shared_ptr<RunShared> run;
  // Told the attempts of each request; may be null.
  std::shared_ptr<Attempts> attempts;
  // Told before each further attempt goes out, for a run's totals; may be empty.
  std::function<void()> on_retry;
};

// A token that may change while a run goes on (a credential helper's): asked
// for each request, and told when the service rejected the one it gave.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual support::Result<std::string> Current() = 0;
  // The service answered 401 to `rejected`: the token to send instead, got
  // once for every request that saw the same one rejected.
  virtual support::Result<std::string> Rejected(const std::string& rejected) = 0;
};

// What a Service needs to reach the API for one command.
struct ServiceOptions {
  support::URL dsn;
  // Sent as "X-Auth-Token", as it is (also when empty); nullopt: no credentials.
  std::optional<std::string> token;
  // When set, it gives the token instead, for each request; a request whose
  // token it gave and the service answered 401 is sent once more with the
  // one it gives then: refused before anything was done, it is safe to
  // resend whatever its method. The attempts count both.
  std::shared_ptr<TokenSource> token_source;
  // Null: a libcurl client trusting the CAs that SSL_CERT_FILE or SSL_CERT_DIR
  // name through `getenv`, else the system's.
  std::shared_ptr<runtime::HTTPClient> http;
  std::function<std::optional<std::string>(const std::string&)> getenv;
  // The profile's trust for that libcurl client; null: the environment's alone.
  Trust trust;
  // Bounds each request; nullopt: the parameter objects' default (30 s).
  std::optional<std::chrono::nanoseconds> timeout;
  // When set, every exchange is traced there; the token and `secrets` are masked.
  std::ostream* trace = nullptr;
  std::vector<std::string> secrets;
  RetryOptions retry;
};

// The one place a Service and its client chain are assembled:
//   libcurl (or `http`) -> trace -> retry -> pace -> transport, credentials, facade.
// Every request passes the retrying client and so waits for the pace, also
// with no retries: a run's rate limit, its shared Retry-After pause and its
// stop hold for every request by construction. Each attempt is traced.
Service NewService(const ServiceOptions& options);

class Service {
 public:
  // `timeout`, when set, replaces the parameter objects' default on every request.
  Service(std::shared_ptr<client::Appliance> client, std::shared_ptr<const runtime::AuthInfoWriter> writer,
          std::optional<std::chrono::nanoseconds> timeout = std::nullopt);

  Result<Appliance> Register(const support::UUID& id) const;
  std::optional<Error> Deregister(const support::UUID& id) const;
  Result<Appliance> Lookup(const support::UUID& id) const;
  Result<Appliance> Enable(const support::UUID& id) const;
  Result<Appliance> Disable(const support::UUID& id) const;
  Result<Appliance> SetStatus(const support::UUID& id, const std::string& status) const;
  Result<Appliance> ResetAuthToken(const support::UUID& id) const;

  Result<std::vector<std::string>> LookupPassphrases(const support::UUID& id) const;
  Result<std::string> GeneratePassphrase(const support::UUID& id, const std::string& passphrase_id) const;
  Result<Passphrase> LookupPassphrase(const support::UUID& id, const std::string& passphrase_id) const;

  Result<std::vector<Acl>> LookupAcl(const support::UUID& id) const;
  Result<Acl> EnableAcl(const support::UUID& id) const;
  Result<Acl> DisableAcl(const support::UUID& id) const;
  // Sets the status given (it does not flip it); a fixed name: keep it.
  Result<Acl> ToggleAcl(const support::UUID& id, const std::string& status) const;
  Result<std::vector<std::string>> LookupNetworkAcl(const support::UUID& id) const;
  Result<std::vector<std::string>> UpdateNetworkAcl(const support::UUID& id,
                                                    const std::vector<std::string>& blocks) const;

  Result<PaginatedAuditLog> LookupAuditLog(const support::UUID& id, std::int64_t page, std::int64_t size,
                                           const std::string& start, const std::string& end) const;

 private:
  std::shared_ptr<client::Appliance> client_;
  std::shared_ptr<const runtime::AuthInfoWriter> clientInfoWriter_;
  std::optional<std::chrono::nanoseconds> timeout_;
};

}  // namespace quorsvc
