/*
 * Turns calls about one appliance into HTTP requests and their answers into plain records or the
 * service's own error. NewService stacks the HTTP layers, wraps them in a transport and picks how
 * a token is attached; the Service methods then build a parameter object, call one operation and
 * convert the payload. The route table ties each request to the error statuses it translates: a
 * failed call goes through Translate with that list, while a successful one is checked for the
 * parts the operation reads. Clients built with the same run object share its stop signal, pace
 * and session cache, and one attempt counter runs through the layers of a service.
 */
#include <strings.h>

#include <algorithm>
#include <initializer_list>

#include "quorsvc/client.h"
#include "quorsvc/client/appliance_client.h"
#include "quorsvc/client/operations/delete_appliances_guid_parameters.h"
#include "quorsvc/client/operations/delete_appliances_guid_responses.h"
#include "quorsvc/client/operations/get_appliances_guid_acl_ip_parameters.h"
#include "quorsvc/client/operations/get_appliances_guid_acl_ip_responses.h"
#include "quorsvc/client/operations/get_appliances_guid_acl_parameters.h"
#include "quorsvc/client/operations/get_appliances_guid_acl_responses.h"
#include "quorsvc/client/operations/get_appliances_guid_audit_log_parameters.h"
#include "quorsvc/client/operations/get_appliances_guid_audit_log_responses.h"
#include "quorsvc/client/operations/get_appliances_guid_parameters.h"
#include "quorsvc/client/operations/get_appliances_guid_passphrases_id_parameters.h"
#include "quorsvc/client/operations/get_appliances_guid_passphrases_id_responses.h"
#include "quorsvc/client/operations/get_appliances_guid_passphrases_parameters.h"
#include "quorsvc/client/operations/get_appliances_guid_passphrases_responses.h"
#include "quorsvc/client/operations/get_appliances_guid_responses.h"
#include "quorsvc/client/operations/operations_client.h"
#include "quorsvc/client/operations/patch_appliances_guid_acl_parameters.h"
#include "quorsvc/client/operations/patch_appliances_guid_acl_responses.h"
#include "quorsvc/client/operations/patch_appliances_guid_parameters.h"
#include "quorsvc/client/operations/patch_appliances_guid_responses.h"
#include "quorsvc/client/operations/post_appliances_guid_authtoken_parameters.h"
#include "quorsvc/client/operations/post_appliances_guid_authtoken_responses.h"
#include "quorsvc/client/operations/post_appliances_guid_passphrases_parameters.h"
#include "quorsvc/client/operations/post_appliances_guid_passphrases_responses.h"
#include "quorsvc/client/operations/post_appliances_parameters.h"
#include "quorsvc/client/operations/post_appliances_responses.h"
#include "quorsvc/client/operations/put_appliances_guid_acl_ip_parameters.h"
#include "quorsvc/client/operations/put_appliances_guid_acl_ip_responses.h"
#include "quorsvc/models/models.h"
#include "runtime/client.h"
#include "runtime/http.h"
#include "runtime/retry.h"
#include "runtime/trace.h"
#include "runtime/transport.h"
#include "runtime/trust.h"
#include "support/formats.h"

namespace quorsvc {

namespace ops = client::operations;

// Status 404, title "Not Found" and detail "no such appliance" give "Request Error [404] Not
// Found: no such appliance". Errors made here without a server status print their 0 or -1 in the
// brackets.
std::string Error::Text() const {
  return "Request Error [" + std::to_string(Status) + "] " + Title + ": " + Detail;
}

// Takes only host and path from the DSN; the scheme is fixed to https whatever the DSN says. The
// base path always starts with a slash: "api" becomes "/api" and an empty path becomes "/".
std::shared_ptr<runtime::Runtime> NewTransport(const support::URL& dsn, std::shared_ptr<runtime::HTTPClient> http) {
  std::string base_path = dsn.path;
  if (base_path.empty() || base_path[0] != '/') base_path.insert(0, "/");
  return client::NewAPITransport(dsn.host, base_path, {"https"}, std::move(http));
}

class RunShared {
 public:
  // The parameter hides the member of the same name. The first initializer may move the parameter
  // away, so the pace has to take this->stop, which is never null because a missing stop is
  // replaced by a new one.
  RunShared(double rate, std::shared_ptr<support::Stop> stop)
      : stop(stop ? std::move(stop) : std::make_shared<support::Stop>()),
        pace(std::make_shared<runtime::Pace>(rate, nullptr, this->stop)),
        sessions(runtime::NewSessionCache()) {}

  // Members are initialized in the order declared here, not in the order of the initializer list.
  // stop must stay ahead of pace, whose initializer reads it.
  const std::shared_ptr<support::Stop> stop;
  const std::shared_ptr<runtime::Pace> pace;
  const std::shared_ptr<runtime::SessionCache> sessions;
};

std::shared_ptr<RunShared> NewRunShared(double rate, std::shared_ptr<support::Stop> stop) {
  return std::make_shared<RunShared>(rate, std::move(stop));
}

// The counter lives behind a shared pointer because NewService hands the same object to the client
// layers. What they write there is what Last and NotRetried read.
Attempts::Attempts() : count_(std::make_shared<runtime::AttemptCount>()) {}
int Attempts::Last() const { return count_->attempts; }
std::string Attempts::NotRetried() const { return count_->not_retried; }
// Clears the shared object in place instead of making a new one, since clients already built would
// go on counting in the old one. The two callbacks set by InTurn are kept.
void Attempts::Reset() {
  count_->attempts = 0;
  count_->not_retried.clear();
}
// Replaces both callbacks at once; an empty function clears the earlier one. They sit in the
// shared counter, so they reach the retrying client through the count that NewService passes to
// it.
void Attempts::InTurn(std::function<bool()> turn, std::function<void()> sent) {
  count_->turn = std::move(turn);
  count_->on_send = std::move(sent);
}

// A failure to load comes back unchanged. On success the loaded trust is moved into a shared
// constant object, so it can be handed on without being changed later.
support::Result<Trust> LoadTrust(const support::TrustKeys& keys, const support::FileReader& read) {
  auto loaded = runtime::LoadProfileTrust(keys, read);
  if (!loaded.ok()) return loaded.err;
  return Trust(std::make_shared<const runtime::ProfileTrust>(std::move(loaded.value)));
}

// An empty getenv is replaced by a lookup that finds every variable unset, so the options then
// start without any setting from it. The profile's trust is applied second because it works on the
// options the environment has already filled.
runtime::CurlOptions CurlOptionsFor(const Trust& trust, const Getenv& getenv) {
  auto options = runtime::CurlOptionsFromEnvironment(
      getenv ? getenv : [](const std::string&) { return std::optional<std::string>(); });
  runtime::ApplyProfileTrust(trust, options);
  return options;
}

namespace {

// The header every token goes out in.
constexpr const char* kTokenHeader = "X-Auth-Token";

// A 401 to a token the source gave: the service refused the request before
// doing anything, so it goes once more, whatever its method, with the token
// the source gives instead. Outside the retrying client: the resend waits for
// the pace and the stop like any request, and its attempts add to the first's.
class RejectedTokenClient : public runtime::HTTPClient {
 public:
  // count must be the very object the inner retrying client writes to; with another one, the sum
  // made in Do would miss the attempts of both sends.
  RejectedTokenClient(std::shared_ptr<runtime::HTTPClient> inner, std::shared_ptr<TokenSource> source,
                      std::shared_ptr<runtime::AttemptCount> count)
      : inner_(std::move(inner)), source_(std::move(source)), count_(std::move(count)) {}

  // Sends at most twice. A transport failure, any status but 401, or a request that carried no
  // token header returns the first result; after a resend the second result stands, even if it is
  // another 401.
  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest& request) override {
    auto first = inner_->Do(request);
    if (!first.ok() || first.value.status_code != 401) return first;
    const auto sent = runtime::FindHeader(request.headers, kTokenHeader);
    if (!sent) return first;
    // The source is told which token was refused, taken from the request itself and not from the
    // source's current state, which may have moved on since the request was built.
    auto fresh = source_->Rejected(*sent);
    // Without a replacement token the caller gets the source's failure, not the 401 that led to
    // it.
    if (!fresh.ok()) return fresh.err;
    // The same token again would only be refused again, so the 401 is the answer.
    if (fresh.value == *sent) return first;
    runtime::HttpRequest again = request;
    // The request is const and belongs to the caller, so the token is swapped in a copy. Header
    // names are compared without regard to case, since HTTP treats them so and the name may have
    // been written differently on the way here.
    for (auto& [name, value] : again.headers)
      if (strcasecmp(name.c_str(), kTokenHeader) == 0) value = fresh.value;
    // Kept aside before the resend because the inner client counts anew in the same object. If the
    // first send took 2 attempts and the second 1, the counter holds 1 after the second Do and 3
    // after the addition.
    const int attempts = count_->attempts;
    auto second = inner_->Do(again);
    count_->attempts += attempts;
    return second;
  }
  // The remaining queries pass straight through, so wrapping a client does not hide its proxy,
  // trust notes or pins from the layers above.
  std::string ProxyFor(const runtime::HttpRequest& r) const override { return inner_->ProxyFor(r); }
  std::vector<std::string> TrustNotes() const override { return inner_->TrustNotes(); }
  bool HasPins() const override { return inner_->HasPins(); }

 private:
  std::shared_ptr<runtime::HTTPClient> inner_;
  std::shared_ptr<TokenSource> source_;
  std::shared_ptr<runtime::AttemptCount> count_;
};

}  // namespace

// Builds the layers from the inside out: HTTP client, tracing, retrying, rejected-token resend,
// then transport and facade. The order carries meaning: each retry passes through tracing, and a
// resend with a new token passes through retrying again.
Service NewService(const ServiceOptions& options) {
  std::shared_ptr<runtime::HTTPClient> http = options.http;
  // A client given by the caller is used as it is: trust, getenv and the run's sessions and abort
  // flag apply only to the curl client built here.
  if (!http) {
    runtime::CurlOptions curl = CurlOptionsFor(options.trust, options.getenv);
    if (const auto& run = options.retry.run) {
      curl.sessions = run->sessions;
      // The curl options get the bare address of the flag, which shares no ownership, so the run's
      // Stop has to outlive the client.
      curl.abort = &run->stop->AbortFlag();
    }
    http = runtime::NewCurlClient(std::move(curl));
  }
  if (options.trace) {
    std::vector<std::string> secrets = options.secrets;
    if (options.token) secrets.push_back(*options.token);
    http = runtime::NewTracingClient(std::move(http), *options.trace, std::move(secrets));
  }
  const auto& retry = options.retry;
  // One counter serves the retrying client, the rejected-token client and, if the caller passed an
  // Attempts, the caller too. A private one is made otherwise, so the layers below never meet a
  // null counter.
  auto count = retry.attempts ? retry.attempts->count_ : std::make_shared<runtime::AttemptCount>();
  http = runtime::NewRetryingClient(std::move(http), {.retries = retry.retries}, retry.run ? retry.run->pace : nullptr,
                                    count, retry.on_retry);
  // Added only with a token source: a fixed token has nothing to replace it, so its 401 goes to
  // the caller as received.
  if (options.token_source) http = std::make_shared<RejectedTokenClient>(std::move(http), options.token_source, count);
  auto facade = client::NewApplianceClient(NewTransport(options.dsn, std::move(http)),
                                           &support::FormatRegistry::Default());
  // Stays null when the options hold neither a source nor a token; the operations are then called
  // with a null writer. A source wins over a fixed token if both are set.
  std::shared_ptr<const runtime::AuthInfoWriter> writer;
  if (const auto& source = options.token_source) {
    // The lambda holds its own shared pointer to the source and asks it for the token when called,
    // so a token that replaced a refused one is picked up by later requests. The fixed token below
    // is set once.
    writer = runtime::APIKeyAuth(kTokenHeader, "header", [source] { return source->Current(); });
  } else if (options.token) {
    writer = runtime::APIKeyAuth(kTokenHeader, "header", *options.token);
  }
  return Service(std::move(facade), std::move(writer), options.timeout);
}

namespace {

// A null err gives an empty detail. The status -1 sets these errors apart from an incomplete
// success answer, which has 0.
Error Unhandled(const support::Error& err) { return {"Unhandled error", err ? err->Error() : "", -1}; }

// A success answer without the part an operation reads.
Error Incomplete(const std::string& what) {
  // The text is put together around what, so callers pass a phrase such as "data" object, quotes
  // included, that reads well after "has no".
  return {"Incomplete response", "The service's answer has no " + what + ".", 0};
}

// The statuses an operation translates into the service's own error; the
// other answers are unhandled. kDefault stands for the route's default answer.
constexpr int kDefault = -1;
using Statuses = std::initializer_list<int>;
constexpr std::initializer_list<int> kStandardStatuses = {400, 401, 403, 404};

// Each request of the Service: its endpoint and the statuses it translates.
struct Route {
  Request request;
  const char* method;
  const char* path;
  // An initializer_list does not own its elements, it only points at them. That works because the
  // rows and kStandardStatuses are constants with static lifetime; a Route filled from a braced
  // list in a local variable and then returned would point at dead elements.
  Statuses translated;
};
// The lists decide which failures show the server's own error. A 403 to kLookup is translated, a
// 403 to kSetStatus is reported as unhandled, and kRegister alone lists kDefault. The first row is
// also what RouteOf falls back to, so a new Request value needs its own row here.
constexpr Route kRoutes[] = {
    {Request::kRegister, "POST", "/appliances", {400, 409, kDefault}},
    {Request::kDeregister, "DELETE", "/appliances/{guid}", kStandardStatuses},
    {Request::kLookup, "GET", "/appliances/{guid}", kStandardStatuses},
    {Request::kSetStatus, "PATCH", "/appliances/{guid}", {400, 401, 404}},  // a 403 stays unhandled
    {Request::kResetAuthToken, "POST", "/appliances/{guid}/authtoken", {400, 401, 404}},  // a 403 stays unhandled
    {Request::kLookupPassphrases, "GET", "/appliances/{guid}/passphrases", kStandardStatuses},
    {Request::kGeneratePassphrase, "POST", "/appliances/{guid}/passphrases", {400, 401, 403, 404, 409}},
    {Request::kLookupPassphrase, "GET", "/appliances/{guid}/passphrases/{id}", kStandardStatuses},
    {Request::kLookupAcl, "GET", "/appliances/{guid}/acl", kStandardStatuses},
    {Request::kToggleAcl, "PATCH", "/appliances/{guid}/acl", kStandardStatuses},
    {Request::kLookupNetworkAcl, "GET", "/appliances/{guid}/acl/ip", kStandardStatuses},
    {Request::kUpdateNetworkAcl, "PUT", "/appliances/{guid}/acl/ip", kStandardStatuses},
    {Request::kLookupAuditLog, "GET", "/appliances/{guid}/audit-log", kStandardStatuses},
};

const Route& RouteOf(Request request) {
  for (const Route& route : kRoutes)
    if (route.request == request) return route;
  return kRoutes[0];  // every request has its row (the ServiceRoutes test)
}

Statuses Translated(Request request) { return RouteOf(request).translated; }

}  // namespace

// The path is the template with its placeholders, such as "/appliances/{guid}", not the path of an
// actual request.
Endpoint EndpointOf(Request request) {
  const Route& route = RouteOf(request);
  return {route.method, route.path};
}

// Decided by the endpoint and not by the enum value, so it follows the table; kRegister is the one
// row with this method and path.
bool CreatesAppliance(Request request) {
  const Endpoint e = EndpointOf(request);
  return e.method == "POST" && e.path == "/appliances";
}

namespace {

// The first error object of an error document, if it names one.
const models::Error* FirstError(const models::ErrorResponse* document) {
  // Looks at the first entry only: a list that starts with null counts as naming no error, even if
  // an object follows. The result points into the document and must not be used after the document
  // is gone.
  if (!document || !document->Errors || document->Errors->empty()) return nullptr;
  return document->Errors->front().get();
}

// What JSON mode reports of an answer whose status the operation does not
// translate: that status, and the first error of the document it carried,
// else its reason phrase.
Error::Answer AnswerSaid(int status, const models::ErrorResponse* document, const std::string& reason) {
  // The status is that of the HTTP answer, not the one the error object may state; title and
  // detail are copied, so the document can go afterwards.
  if (const models::Error* first = FirstError(document)) return {status, first->Title, first->Detail};
  return {status, reason, ""};
}

// The same for an answer nobody decoded: its body is read here as an error
// document, and anything else leaves the reason phrase.
Error::Answer AnswerSaid(const runtime::ClientResponse& response) {
  models::ErrorResponse document;
  // UnmarshalBinary returns an error, so no error means decoded. A body such as {} also decodes,
  // but it names no error object and so still ends up with the reason phrase.
  const bool decoded = !document.UnmarshalBinary(response.Body());
  return AnswerSaid(response.Code(), decoded ? &document : nullptr, response.Message());
}

// Plain membership. kDefault matches only when the caller passes it instead of a real status, as
// Translate does for default answers.
bool Translated(Statuses statuses, int status) {
  return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// An unhandled error that also keeps what an answer said, for JSON mode; the
// answer of a status the operation translates and could not read keeps none.
Error UnhandledAnswer(const support::Error& err, Statuses statuses) {
  // Three outcomes. An undocumented status always keeps what the answer said; an answer that could
  // not be read keeps it only under the condition below; any other failure, such as one without an
  // answer, leaves Received unset.
  Error e = Unhandled(err);
  if (const auto undocumented = support::As<runtime::APIError>(err)) {
    e.Received = AnswerSaid(undocumented->Response());
  } else if (const auto unread = support::As<runtime::UnreadAnswer>(err)) {
    // A success the command could not read is no answer of the server's to
    // report: JSON mode says what text mode says (status -1, the reason).
    const int code = unread->Response().Code();
    // For kLookup, an unreadable 200 keeps nothing because it is a success, an unreadable 404
    // keeps nothing because the route lists it, and an unreadable 500 keeps its status with the
    // error or reason found.
    const bool success = code >= 200 && code < 300;
    if (!success && !Translated(statuses, code)) e.Received = AnswerSaid(unread->Response());
  }
  return e;
}

// The translation rule: a listed typed answer gives its first error object,
// anything else is an unhandled error carrying the failure's text.
Error Translate(const support::Error& err, Statuses statuses) {
  const auto typed = support::As<ops::TypedAnswer>(err);
  if (!typed) return UnhandledAnswer(err, statuses);
  const int status = typed->StatusCode();
  // A default answer is looked up as kDefault, whatever its real status. A 503 that arrives as the
  // default answer of kRegister is thus looked up as -1 and found, while on a route without
  // kDefault it would be unhandled.
  const int listed = typed->IsDefault() ? kDefault : status;
  if (!Translated(statuses, listed)) {
    Error e = Unhandled(err);
    e.Received = AnswerSaid(status, typed->ErrorPayload(), typed->Reason());
    return e;
  }
  if (const models::Error* first = FirstError(typed->ErrorPayload())) {
    // The status comes from the error object in the body and not from the HTTP answer, so the two
    // can differ. A member the server left out is empty or 0 here.
    Error e{first->Title, first->Detail, first->Status};
    // The default answer stands for every status the route does not list: an
    // error object that names no status leaves JSON mode the answer's own.
    if (typed->IsDefault() && first->Status == 0) {
      // With a 503 whose error object has no status, the error itself keeps 0 and Received holds
      // the 503.
      e.Received = AnswerSaid(status, typed->ErrorPayload(), typed->Reason());
    }
    return e;
  }
  // The answer names no error object: report the answer itself.
  Error e{"Empty error response", typed->Error(), -1};
  // No document is passed because it is known to name no error object, so title falls back to the
  // reason phrase. For an explicitly listed status Received stays unset.
  if (typed->IsDefault()) e.Received = AnswerSaid(status, nullptr, typed->Reason());
  return e;
}

// A fresh parameter object with the service's time-out, if it has its own.
template <class Params>
std::shared_ptr<Params> Bounded(std::shared_ptr<Params> params, const std::optional<std::chrono::nanoseconds>& timeout) {
  // Changes and returns the same object. Without a time-out of the service's own, the one the
  // parameter object was made with stays in force.
  if (timeout) params->SetTimeout(*timeout);
  return params;
}

// A fresh parameter object of an endpoint under /appliances/{guid}.
template <class Params>
std::shared_ptr<Params> ForAppliance(std::shared_ptr<Params> params, const support::UUID& id,
                                     const std::optional<std::chrono::nanoseconds>& timeout) {
  params->SetGUID(id.String());
  return Bounded(std::move(params), timeout);
}

// The data object of a payload, if both are there.
template <class Payload>
auto DataOf(const std::shared_ptr<Payload>& payload) -> decltype(payload->Data) {
  // A missing payload and a missing data object both come out as null, so callers need one test.
  // The pointer returned shares ownership, so the data lives on without the payload.
  return payload ? payload->Data : nullptr;
}

// An appliance record from a response's data object; the UUID failure is the
// caller's own.
template <class Data, class OnBadID>
Result<Appliance> ApplianceFrom(const std::shared_ptr<Data>& data, bool with_token, OnBadID on_bad_id) {
  // The checks go from the outside in, and each one guards the reads after it. The two first
  // failures name the absent part; a bad ID is left to on_bad_id because Register words it
  // differently from the other operations.
  if (!data) return Incomplete("\"data\" object");
  if (!data->Attributes) return Incomplete("\"data.attributes\" object");
  auto id = support::UUID::Parse(data->ID);
  if (!id.ok()) return on_bad_id(std::string(data->ID));
  Appliance a{id.value, data->Attributes->Status, data->Attributes->Created, ""};
  // Some data types have no AuthToken member. The compile-time test drops the line for them, so
  // one template serves them all; for types that do have it, with_token decides, and otherwise the
  // record's token stays empty.
  if constexpr (requires { data->Attributes->AuthToken; }) {
    if (with_token) a.AuthToken = data->Attributes->AuthToken;
  }
  return a;
}

// Status 0, as for an incomplete answer: the exchange succeeded, but its content could not be
// used.
Error BadResponseUUID(const std::string& received) {
  return {"Unable to parse response appliance UUID.", "Unable to parse appliance UUID, received '" + received + "'",
          0};
}

// Same title and status as BadResponseUUID but another detail text, used for ACL components.
Error BadAclApplianceID(const std::string& received) {
  return {"Unable to parse response appliance UUID.", "Unable to parse appliance ID '" + received + "'", 0};
}

// The component switched or listed, as the answer describes it.
template <class Data>
Result<Acl> AclFrom(const std::shared_ptr<Data>& data, const std::string& where) {
  if (!data) return Incomplete(where);
  // Absent attributes are treated as an empty GUID and so reported as a bad appliance ID. The last
  // line reads Attributes without a test of its own; it depends on UUID::Parse refusing the empty
  // text.
  const std::string guid = data->Attributes ? std::string(data->Attributes->ApplianceGUID) : "";
  auto id = support::UUID::Parse(guid);
  if (!id.ok()) return BadAclApplianceID(guid);
  return Acl{data->ID, data->Attributes->Status, id.value, data->Attributes->Path};
}

// An absent list and an empty one both give an empty result, so callers cannot tell them apart.
std::vector<std::string> Blocks(const std::optional<std::vector<models::CidrBlock>>& blocks) {
  std::vector<std::string> out;
  if (blocks)
    for (const auto& b : *blocks) out.push_back(b);
  return out;
}

// Shared by reading and updating the list, whose payload types differ but have the same nesting.
// An absent "data" or "attributes" is an error, whereas an absent block list inside them is an
// empty whitelist.
template <class Payload>
Result<std::vector<std::string>> WhitelistFrom(const std::shared_ptr<Payload>& payload) {
  const auto data = DataOf(payload);
  if (!data) return Incomplete("\"data\" object");
  if (!data->Attributes) return Incomplete("\"data.attributes\" object");
  return Blocks(data->Attributes->CidrBlocks);
}

}  // namespace

Service::Service(std::shared_ptr<client::Appliance> client, std::shared_ptr<const runtime::AuthInfoWriter> writer,
                 std::optional<std::chrono::nanoseconds> timeout)
    : client_(std::move(client)), clientInfoWriter_(std::move(writer)), timeout_(timeout) {}

// The one operation sent without the auth writer. The appliance returned carries the auth token
// from the answer.
Result<Appliance> Service::Register(const support::UUID& id) const {
  auto params = Bounded(ops::NewPostAppliancesParams(), timeout_);
  auto body = std::make_shared<models::AppliancesPostRequest>();
  body->Data = std::make_shared<models::AppliancesPostRequestData>();
  body->Data->ID = id.String();
  body->Data->Type = "appliance";
  params->SetAppliancesPostRequest(body);
  auto res = client_->Operations->PostAppliances(params);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kRegister));
  // A bad UUID here is reported as an unhandled error with status -1, where the other appliance
  // operations give BadResponseUUID with status 0.
  return ApplianceFrom(DataOf(res.value->Payload), true, [](const std::string& received) {
    return Error{"Unhandled error",
                 "Unable to parse the appliance UUID found in the response. Received: '" + received + "'", -1};
  });
}

// An empty optional means success; nothing of the success answer is read.
std::optional<Error> Service::Deregister(const support::UUID& id) const {
  auto params = ForAppliance(ops::NewDeleteAppliancesGUIDParams(), id, timeout_);
  auto res = client_->Operations->DeleteAppliancesGUID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kDeregister));
  return std::nullopt;
}

Result<Appliance> Service::Lookup(const support::UUID& id) const {
  auto params = ForAppliance(ops::NewGetAppliancesGUIDParams(), id, timeout_);
  auto res = client_->Operations->GetAppliancesGUID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kLookup));
  // Passes false for the token, so the record's AuthToken is empty even if the data type has such
  // a member.
  return ApplianceFrom(DataOf(res.value->Payload), false, BadResponseUUID);
}

Result<Appliance> Service::Enable(const support::UUID& id) const { return SetStatus(id, "enabled"); }
Result<Appliance> Service::Disable(const support::UUID& id) const { return SetStatus(id, "disabled"); }

// The ID goes out twice, in the path through ForAppliance and in the body. The record returned
// shows the status the service answered with, not the one asked for.
Result<Appliance> Service::SetStatus(const support::UUID& id, const std::string& status) const {
  auto params = ForAppliance(ops::NewPatchAppliancesGUIDParams(), id, timeout_);
  auto body = std::make_shared<models::AppliancesPatchGUIDRequest>();
  body->Data = std::make_shared<models::AppliancesPatchGUIDRequestData>();
  body->Data->Attributes = std::make_shared<models::AppliancesPatchGUIDRequestDataAttributes>();
  body->Data->Attributes->Status = status;
  body->Data->ID = id.String();
  body->Data->Type = "appliance";
  params->SetAppliancesPatchGUIDRequest(body);
  auto res = client_->Operations->PatchAppliancesGUID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kSetStatus));
  return ApplianceFrom(DataOf(res.value->Payload), false, BadResponseUUID);
}

// Sends no body of its own. Together with Register it is the operation that asks ApplianceFrom for
// the token.
Result<Appliance> Service::ResetAuthToken(const support::UUID& id) const {
  auto params = ForAppliance(ops::NewPostAppliancesGUIDAuthtokenParams(), id, timeout_);
  auto res = client_->Operations->PostAppliancesGUIDAuthtoken(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kResetAuthToken));
  return ApplianceFrom(DataOf(res.value->Payload), true, BadResponseUUID);
}

Result<std::vector<std::string>> Service::LookupPassphrases(const support::UUID& id) const {
  auto params = ForAppliance(ops::NewGetAppliancesGUIDPassphrasesParams(), id, timeout_);
  auto res = client_->Operations->GetAppliancesGUIDPassphrases(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kLookupPassphrases));
  std::vector<std::string> ids;
  const auto& payload = res.value->Payload;
  // No payload or no list means no passphrases and is not an error, unlike the operations that
  // need a data object.
  if (payload && payload->Data) {
    for (std::size_t i = 0; i < payload->Data->size(); ++i) {
      const auto& entry = (*payload->Data)[i];
      // A null entry fails the whole call and drops the IDs gathered so far. The index counts from
      // 0: a null in second place is reported as entry 1.
      if (!entry) return Incomplete("entry " + std::to_string(i) + " in its \"data\" list (null)");
      ids.push_back(entry->ID);
    }
  }
  return ids;
}

Result<std::string> Service::GeneratePassphrase(const support::UUID& id, const std::string& passphrase_id) const {
  auto params = ForAppliance(ops::NewPostAppliancesGUIDPassphrasesParams(), id, timeout_);
  auto body = std::make_shared<models::AppliancesGUIDPassPhrasesPostRequest>();
  body->Data = std::make_shared<models::AppliancesGUIDPassPhrasesPostRequestData>();
  body->Data->ID = passphrase_id;
  body->Data->Type = "passphrase";
  params->SetAppliancesGUIDPassPhrasesPostRequest(body);
  auto res = client_->Operations->PostAppliancesGUIDPassphrases(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kGeneratePassphrase));
  const auto data = DataOf(res.value->Payload);
  if (!data) return Incomplete("\"data\" object");
  // The ID comes from the answer and is not compared with passphrase_id. The passphrase itself is
  // not returned; LookupPassphrase reads it.
  return std::string(data->ID);
}

Result<Passphrase> Service::LookupPassphrase(const support::UUID& id, const std::string& passphrase_id) const {
  auto params = ForAppliance(ops::NewGetAppliancesGUIDPassphrasesIDParams(), id, timeout_);
  params->SetID(passphrase_id);
  auto res = client_->Operations->GetAppliancesGUIDPassphrasesID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kLookupPassphrase));
  const auto data = DataOf(res.value->Payload);
  if (!data) return Incomplete("\"data\" object");
  if (!data->Attributes) return Incomplete("\"data.attributes\" object");
  // Only a reference, kept alive by the local data pointer. The two checks above must come first,
  // because every read below goes through it.
  const auto& attributes = *data->Attributes;
  auto appliance = support::UUID::Parse(attributes.ApplianceGUID);
  if (!appliance.ok()) return BadResponseUUID(attributes.ApplianceGUID);
  return Passphrase{data->ID, appliance.value, attributes.Passphrase, attributes.Created};
}

Result<std::vector<Acl>> Service::LookupAcl(const support::UUID& id) const {
  auto params = ForAppliance(ops::NewGetAppliancesGUIDACLParams(), id, timeout_);
  auto res = client_->Operations->GetAppliancesGUIDACL(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kLookupAcl));
  std::vector<Acl> acls;
  const auto& payload = res.value->Payload;
  if (payload && payload->Data) {
    for (std::size_t i = 0; i < payload->Data->size(); ++i) {
      auto acl = AclFrom((*payload->Data)[i], "entry " + std::to_string(i) + " in its \"data\" list (null)");
      // One bad entry fails the whole lookup, so a caller never gets a partial list that looks
      // complete. AclFrom reports a null entry by its index and an unusable appliance GUID by its
      // text.
      if (!acl.ok()) return *acl.err;
      acls.push_back(acl.value);
    }
  }
  return acls;
}

Result<Acl> Service::EnableAcl(const support::UUID& id) const { return ToggleAcl(id, "enabled"); }
Result<Acl> Service::DisableAcl(const support::UUID& id) const { return ToggleAcl(id, "disabled"); }

Result<Acl> Service::ToggleAcl(const support::UUID& id, const std::string& status) const {
  auto params = ForAppliance(ops::NewPatchAppliancesGUIDACLParams(), id, timeout_);
  auto body = std::make_shared<models::AppliancesGUIDACLPatchRequest>();
  body->Data = std::make_shared<models::AppliancesGUIDACLPatchRequestData>();
  body->Data->Attributes = std::make_shared<models::AppliancesGUIDACLPatchRequestDataAttributes>();
  body->Data->Attributes->Status = status;
  // ID and type differ here: "ip_acl" names the component and "acl" is its type. UpdateNetworkAcl
  // sends "ip_acl" for both, so the two bodies cannot share these lines.
  body->Data->ID = "ip_acl";
  body->Data->Type = "acl";
  params->SetAppliancesGUIDACLPatchRequest(body);
  auto res = client_->Operations->PatchAppliancesGUIDACL(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kToggleAcl));
  return AclFrom(DataOf(res.value->Payload), "\"data\" object");
}

Result<std::vector<std::string>> Service::LookupNetworkAcl(const support::UUID& id) const {
  auto params = ForAppliance(ops::NewGetAppliancesGUIDACLIPParams(), id, timeout_);
  auto res = client_->Operations->GetAppliancesGUIDACLIP(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kLookupNetworkAcl));
  return WhitelistFrom(res.value->Payload);
}

// Sends the blocks in the order given, and the result is the list in the service's answer, not a
// copy of what was sent.
Result<std::vector<std::string>> Service::UpdateNetworkAcl(const support::UUID& id,
                                                           const std::vector<std::string>& blocks) const {
  auto params = ForAppliance(ops::NewPutAppliancesGUIDACLIPParams(), id, timeout_);
  auto body = std::make_shared<models::AppliancesGUIDACLIPPutRequest>();
  body->Data = std::make_shared<models::AppliancesGUIDACLIPPutRequestData>();
  body->Data->Attributes = std::make_shared<models::AppliancesGUIDACLIPPutRequestDataAttributes>();
  // The loop below also needs this: it reaches through the optional, which must hold a list before
  // the first push_back.
  body->Data->Attributes->CidrBlocks.emplace();  // never null on the wire, even when empty
  for (const auto& b : blocks) body->Data->Attributes->CidrBlocks->push_back(b);
  body->Data->ID = "ip_acl";
  body->Data->Type = "ip_acl";
  params->SetAppliancesGUIDACLIPPutRequest(body);
  auto res = client_->Operations->PutAppliancesGUIDACLIP(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kUpdateNetworkAcl));
  return WhitelistFrom(res.value->Payload);
}

namespace {

// One wire entry of the audit log as a record; fails when its appliance GUID
// is missing or is no UUID. A fixed name, lower-case first letter and all: keep it.
support::Result<AuditLog> hydrateAuditLog(const models::AuditLogModel& entry) {
  // Lets an entry without attributes take the same way as any other: its GUID reads as empty, and
  // the failure message quotes an empty text. It is constant and shared by all calls.
  static const models::AuditLogModelAttributes kNone;
  const auto& a = entry.Attributes ? *entry.Attributes : kNone;
  auto guid = support::UUID::Parse(a.ApplianceGUID);
  if (!guid.ok()) return support::NewError("Unable to parse appliance UUID '" + std::string(a.ApplianceGUID) + "'.");
  return AuditLog{entry.ID, guid.value, a.Occurrence, a.EventID, a.Name, a.Details, a.Description};
}

}  // namespace

Result<PaginatedAuditLog> Service::LookupAuditLog(const support::UUID& id, std::int64_t page, std::int64_t size,
                                                  const std::string& start, const std::string& end) const {
  auto params = ForAppliance(ops::NewGetAppliancesGUIDAuditLogParams(), id, timeout_);
  params->SetPage(page);
  params->SetSize(size);
  // An empty start or end means no bound, and the parameter is left unset instead of being sent as
  // an empty text. Page and size are set on every call, as given.
  if (!start.empty()) params->SetStart(start);
  if (!end.empty()) params->SetEnd(end);
  auto res = client_->Operations->GetAppliancesGUIDAuditLog(params, clientInfoWriter_);
  if (!res.ok())
    return Translate(res.err, Translated(Request::kLookupAuditLog));
  PaginatedAuditLog out;
  const auto& payload = res.value->Payload;
  // An answer without a payload counts as an empty page, not as an error.
  if (!payload) return out;
  if (payload->Data) {
    static const models::AuditLogModel kEmptyEntry;
    for (const auto& entry : *payload->Data) {
      // A null entry has no attributes to read, like an entry without them.
      auto record = hydrateAuditLog(entry ? *entry : kEmptyEntry);
      // The first entry that cannot be read ends the call, and the records before it are dropped.
      // The status is -1, as for unhandled errors, with the parse failure as detail.
      if (!record.ok()) return Error{"Unable to hydrate audit log entry", record.err->Error(), -1};
      out.Entries.push_back(record.value);
    }
  }
  if (const auto& m = payload->Meta) {
    // The values are matched to the members of Pagination by position, so this order must follow
    // its declaration. Without "meta" the pagination keeps its initial values while the entries
    // are still returned.
    out.Pagination = {m->Count, m->CurrentPage, m->TotalPages, m->FirstPage, m->LastPage, m->PerPage};
  }
  return out;
}

}  // namespace quorsvc
