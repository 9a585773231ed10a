/*
 * Answers one request at a time with a JSON document. Api::Handle takes the lock and passes the
 * request to Impl::Handle, which splits the target, finds path and method in a table, checks the
 * token, looks up the appliance and runs the handler. Handlers reach the appliance through the
 * Call, change it only after their input has been checked, and leave a sentence in call.details.
 * Audit then writes that sentence, or the refusal, to the appliance's own log. The store is shared
 * by all requests and relies on the lock; the base path is fixed at construction.
 */
#include "sandbox/api.h"

#include <algorithm>
#include <exception>
#include <map>

#include "sandbox/random.h"
#include "sandbox/wire.h"
#include "support/text.h"

namespace sandbox {

namespace {

constexpr auto kDeregistrationWindow = std::chrono::hours(24);
// Counted in characters, not bytes; GeneratePassphrase repeats the number in its error text, so
// change both together.
constexpr std::size_t kMaxPassphraseIdLength = 50;
constexpr std::int64_t kDefaultPageSize = 25;
constexpr std::int64_t kMaxPageSize = 100;
// 876,000 hours, a hundred years of 365 days; Age names this number in its refusal.
constexpr std::int64_t kMaxAgeHours = 24 * 365 * 100;

// Path pattern words that stand for a parameter.
constexpr std::string_view kGuid = "{guid}";
constexpr std::string_view kId = "{id}";

// Which tokens an endpoint accepts.
enum class Access { kNone, kAdmin, kSuperAdmin, kManufacturer, kAppliance, kAdminOrAppliance };

struct AccessRule {
  std::string_view needs;   // for the 403 detail
  std::optional<Role> role;  // the profile token it accepts, if any
  bool appliance;           // whether the appliance's own token is accepted
};

// Role and appliance are independent: kAdminOrAppliance sets both, kAppliance leaves the role
// empty so that no profile token fits. The result for kNone accepts nobody, and CheckAccess
// returns before asking for it. A new Access value needs a case here, or its endpoints refuse
// every token.
AccessRule RuleFor(Access access) {
  switch (access) {
    case Access::kAdmin: return {"the admin token", Role::kAdmin, false};
    case Access::kSuperAdmin: return {"the superadmin token", Role::kSuperAdmin, false};
    case Access::kManufacturer: return {"the manufacturer token", Role::kManufacturer, false};
    case Access::kAppliance: return {"the appliance's own token", std::nullopt, true};
    case Access::kAdminOrAppliance: return {"the admin token or the appliance's own token", Role::kAdmin, true};
    case Access::kNone: break;
  }
  return {"", std::nullopt, false};
}

// What the audit log says about a call; an empty id records nothing.
struct Event {
  std::string_view id;
  std::string_view name;
  std::string_view description;
};

// One request on its way through the table.
struct Call {
  // The request is held by reference, so a Call must not outlive it. The time is taken once and
  // handed in, so the creation time a handler stores and the audit entry of the same call agree
  // exactly.
  Call(const Request& r, Clock::time_point t) : request(r), now(t) {}

  const Request& request;
  Clock::time_point now;
  std::string raw_guid;  // the {guid} segment, decoded
  std::string guid;      // its canonical form; empty when it is no version-4 UUID
  std::string id;        // the {id} segment, decoded
  std::map<std::string, std::string> query;
  // Set by Impl::Handle before the handler runs, on paths with a {guid} only. Elsewhere it stays
  // null, and Deregister sets it back to null once the appliance is removed.
  Appliance* appliance = nullptr;
  std::string details;  // the audit log's account of a success
};

Response Answer(int status, const json& doc) { return Response{status, Dump(doc), {}}; }

// Texts of the documents.
std::string ToString(bool enabled) { return enabled ? "enabled" : "disabled"; }

// Strings get single quotes and other values appear as JSON, so an error text tells '5' from 5 and
// shows a missing member as null.
std::string Quote(const json& value) { return value.is_string() ? "'" + value.get<std::string>() + "'" : Dump(value); }

// Looks a key up without throwing: a missing key, or a value that is no object, gives a shared
// null. Lookups can therefore be nested without checks between them, as ReadStatus does. The
// result refers into the object passed in, which has to outlive it.
const json& Member(const json& object, std::string_view key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// data.attributes.status of a switch: true for "enabled", false for "disabled".
support::Result<bool> ReadStatus(const json& data) {
  const json& status = Member(Member(data, "attributes"), "status");
  if (status == "enabled") return true;
  if (status == "disabled") return false;
  return support::NewError("data.attributes.status must be \"enabled\" or \"disabled\", received " + Quote(status) +
                           ".");
}

// The "data" object of a request document whose type must be `type`.
support::Result<json> ReadData(std::string_view body, std::string_view type) {
  // Not const, because the "data" member is moved out of it below.
  auto doc = ParseJsonBody(body);
  if (!doc.ok()) return doc.err;
  if (!Member(doc.value, "data").is_object()) {
    return support::NewError("The request body must be a JSON:API document with a \"data\" object.");
  }
  // Allowed only after the check above: operator[] throws on a value that is neither an object nor
  // null, and on null it would create the member.
  json data = std::move(doc.value["data"]);
  const json& actual = Member(data, "type");
  if (!actual.is_string() || actual.get_ref<const std::string&>() != type) {
    return support::NewError("data.type must be \"" + std::string(type) + "\", received " + Quote(actual) + ".");
  }
  return data;
}

// Uses the block parser for a single address. Text with a slash is turned away first, so a whole
// block cannot pass as a client's address.
std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
  if (text.find('/') != std::string_view::npos) return std::nullopt;
  auto block = ParseIpv4Block(text);
  if (!block) return std::nullopt;
  return block->address;
}

}  // namespace

Response ErrorResponse(int status, std::string_view detail) {
  return Answer(status, ErrorDocument(status, StatusTitle(status), detail));
}

// Does no locking of its own. Api::Handle holds the mutex around Handle, so everything reached
// from there may use store_ freely; base() is the exception, read without the lock because base_
// does not change.
class Api::Impl {
 public:
  Impl(Tokens tokens, std::string_view base_path, StatsHooks stats)
      : store_(std::move(tokens)), base_(NormalizeBasePath(base_path)), stats_(std::move(stats)) {}

  Response Handle(const Request& request);
  const std::string& base() const { return base_; }

 private:
  using Handler = Response (Impl::*)(Call&);
  // The views refer to string literals in the table below, so they stay valid for the program's
  // life. An Event left as {} has an empty id, which keeps the call out of the audit log.
  struct Endpoint {
    std::string_view method;
    Access access;
    Handler handle;
    Event event;
  };
  // The pattern has one entry per path segment. A path matches only with the same number of
  // segments, and the order of endpoints is the order in which a 405 lists the methods.
  struct Route {
    std::vector<std::string_view> pattern;
    std::vector<Endpoint> endpoints;
  };

  std::optional<Response> CheckAccess(Access access, Call& call);
  std::optional<Response> CheckApplianceToken(const Identity& who, const Call& call);
  void Audit(const Event& event, const Call& call, const Response& response);

  // The parts are joined as they are, so a tail must arrive percent-encoded already. The guid
  // needs no encoding because callers pass the canonical form.
  std::string Link(std::string_view guid, std::string_view tail = {}) const {
    return base_ + "/appliances/" + std::string(guid) + std::string(tail);
  }
  json ApplianceResource(const Appliance& a, bool with_token) const;
  json PassphraseResource(const Appliance& a, const Passphrase& p, bool with_secret) const;
  json AclComponent(const Appliance& a) const;
  json Whitelist(const Appliance& a) const;
  json AuditEntryResource(const Appliance& a, const AuditEntry& e) const;

  Response ListAppliances(Call& call);
  Response Register(Call& call);
  Response GetAppliance(Call& call);
  Response PatchAppliance(Call& call);
  Response Deregister(Call& call);
  Response ResetToken(Call& call);
  Response ListPassphrases(Call& call);
  Response GeneratePassphrase(Call& call);
  Response ReadPassphrase(Call& call);
  Response ListAcl(Call& call);
  Response SwitchAcl(Call& call);
  Response ReadWhitelist(Call& call);
  Response ReplaceWhitelist(Call& call);
  Response PatchWhitelist(Call& call);
  Response AuditLog(Call& call);
  Response Age(Call& call);
  Response Stats(Call& call);
  Response ResetStats(Call& call);

  Store store_;
  std::string base_;
  // Either hook may be empty; its endpoint then answers 404. Hooks run while the Api's mutex is
  // held, so one that calls Api::Handle again would deadlock.
  StatsHooks stats_;

  // Methods a path does not list answer 405: that covers the collection's
  // PUT/PATCH/DELETE, the token's GET/PUT/PATCH/DELETE, the passphrase
  // collection's PUT/PATCH/DELETE and item's POST/PUT/PATCH/DELETE, and the
  // whitelist's DELETE.
  const std::vector<Route> routes_ = {
      {{"appliances"},
       {{"GET", Access::kNone, &Impl::ListAppliances, {}},
        {"POST", Access::kNone, &Impl::Register, {"1001", "appliance.register", "Appliance registration"}}}},
      {{"appliances", kGuid},
       {{"GET", Access::kAdmin, &Impl::GetAppliance, {"1002", "appliance.lookup", "Appliance lookup"}},
        {"PATCH", Access::kAdmin, &Impl::PatchAppliance, {"1003", "appliance.status", "Appliance status change"}},
        {"DELETE", Access::kManufacturer, &Impl::Deregister,
         {"1004", "appliance.deregister", "Appliance deregistration"}}}},
      {{"appliances", kGuid, "authtoken"},
       {{"POST", Access::kAdmin, &Impl::ResetToken,
         {"1005", "appliance.reset_token", "Authentication token reset"}}}},
      {{"appliances", kGuid, "passphrases"},
       {{"GET", Access::kSuperAdmin, &Impl::ListPassphrases, {"2001", "passphrase.list", "Passphrase listing"}},
        {"POST", Access::kAppliance, &Impl::GeneratePassphrase,
         {"2002", "passphrase.generate", "Passphrase generation"}}}},
      {{"appliances", kGuid, "passphrases", kId},
       {{"GET", Access::kSuperAdmin, &Impl::ReadPassphrase, {"2003", "passphrase.read", "Passphrase retrieval"}}}},
      {{"appliances", kGuid, "acl"},
       {{"GET", Access::kSuperAdmin, &Impl::ListAcl, {"3001", "acl.lookup", "ACL lookup"}},
        {"PATCH", Access::kAdmin, &Impl::SwitchAcl, {"3002", "acl.switch", "ACL switch"}}}},
      {{"appliances", kGuid, "acl", "ip"},
       {{"GET", Access::kAdminOrAppliance, &Impl::ReadWhitelist,
         {"3003", "acl.whitelist_read", "IP whitelist lookup"}},
        {"PUT", Access::kAdmin, &Impl::ReplaceWhitelist,
         {"3004", "acl.whitelist_replace", "IP whitelist replacement"}},
        {"PATCH", Access::kAdmin, &Impl::PatchWhitelist, {}}}},
      // Reading the log leaves no trace in it, so paging through it is stable.
      {{"appliances", kGuid, "audit-log"}, {{"GET", Access::kAdmin, &Impl::AuditLog, {}}}},
      // Sandbox only: lets a test see what a real service does a day later.
      {{"_sandbox", "appliances", kGuid, "age"}, {{"POST", Access::kAdmin, &Impl::Age, {}}}},
      // Sandbox only: what the server has served, for tests and benches of clients.
      {{"_sandbox", "stats"},
       {{"GET", Access::kAdmin, &Impl::Stats, {}}, {"DELETE", Access::kAdmin, &Impl::ResetStats, {}}}},
  };
};

Api::Api(Tokens tokens, std::string base_path, StatsHooks stats)
    : impl_(std::make_unique<Impl>(std::move(tokens), std::move(base_path), std::move(stats))) {}
// Defined here because the unique_ptr can only destroy Impl where the class is complete.
Api::~Api() = default;

// Tells whether the first segment after the base path is "_sandbox". With base "/api" and target
// "/api/_sandbox/stats", rest is "/_sandbox/stats", the next separator is at index 9, and the 8
// characters from index 1 are compared. An empty rest fails the "/" test first, which matters
// because substr(1) would throw on it.
bool Api::IsSandboxOnly(std::string_view target) const {
  const std::string& base = impl_->base();  // fixed at construction: no lock needed
  if (target.substr(0, base.size()) != base) return false;
  const std::string_view rest = target.substr(base.size());
  const std::size_t end = rest.find_first_of("/?", 1);
  // The segment decoded as the router decodes it, so no escape slips past.
  return rest.substr(0, 1) == "/" && PercentDecode(rest.substr(1, end == std::string_view::npos ? end : end - 1)) ==
                                         std::optional<std::string>("_sandbox");
}

// Requests are handled strictly one after another, so a handler never sees another's half-made
// change. An exception becomes a 500, but changes made before it stay, and an exception thrown
// before Audit leaves no log entry.
Response Api::Handle(const Request& request) {
  std::lock_guard<std::mutex> lock(mu_);
  try {
    return impl_->Handle(request);
  } catch (const std::exception& e) {
    // A bug, not the caller's fault; the caller still gets a document.
    return ErrorResponse(500, std::string("The sandbox failed: ") + e.what());
  }
}

// The checks run in a fixed order: path, method, query, token, form of the GUID, appliance. The
// first to fail decides the status, so a wrong method gives 405 even without a token. Failures up
// to the query return directly and are not audited; later ones are.
Response Api::Impl::Handle(const Request& request) {
  Call call{request, Clock::now()};
  const std::string_view target = request.target;
  const std::size_t qmark = target.find('?');
  std::string_view path = target.substr(0, qmark);
  const std::string_view query = qmark == std::string_view::npos ? std::string_view() : target.substr(qmark + 1);

  // The character after the base must be a slash, or base "/api" would also accept
  // "/apis/appliances". The size comparison comes before the index, since reading one past the end
  // of a view is undefined.
  if (path.substr(0, base_.size()) != base_ || path.size() == base_.size() || path[base_.size()] != '/') {
    return ErrorResponse(404, "There is no resource at " + std::string(path) + ".");
  }
  std::vector<std::string> segments;
  // Splits first and decodes each piece afterwards, so an escaped slash stays inside its segment
  // and can be part of a passphrase ID. A trailing slash adds an empty segment: "appliances/"
  // gives two and matches the pattern with a {guid}, not the collection.
  for (std::string_view rest = path.substr(base_.size() + 1);;) {
    const std::size_t slash = rest.find('/');
    auto decoded = PercentDecode(rest.substr(0, slash));
    if (!decoded) return ErrorResponse(400, "The path holds a malformed percent escape.");
    segments.push_back(std::move(*decoded));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }

  // Parameter words match any segment, even an empty one; whether a GUID is valid is checked
  // later. No two patterns in the table match the same path, so their order does not matter. A new
  // route should keep that, as the first match wins.
  const auto route = std::find_if(routes_.begin(), routes_.end(), [&](const Route& r) {
    if (r.pattern.size() != segments.size()) return false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (r.pattern[i] != kGuid && r.pattern[i] != kId && r.pattern[i] != segments[i]) return false;
    }
    return true;
  });
  if (route == routes_.end()) return ErrorResponse(404, "There is no resource at " + std::string(path) + ".");
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (route->pattern[i] == kGuid) call.raw_guid = segments[i];
    if (route->pattern[i] == kId) call.id = segments[i];
  }

  const auto endpoint = std::find_if(route->endpoints.begin(), route->endpoints.end(),
                                     [&](const Endpoint& e) { return e.method == request.method; });
  if (endpoint == route->endpoints.end()) {
    std::string allow;
    // Gives "GET, POST" for the collection, used both in the text and in the Allow header.
    for (const Endpoint& e : route->endpoints) allow += (allow.empty() ? "" : ", ") + std::string(e.method);
    Response response = ErrorResponse(405, "The method " + request.method + " is not allowed on " +
                                               std::string(path) + "; allowed: " + allow + ".");
    response.headers.emplace_back("Allow", allow);
    return response;
  }

  for (std::string_view rest = query; !rest.empty();) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // Advanced before the empty-pair test below; otherwise the continue for "a=1&&b=2" would loop
    // forever.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    auto key = QueryDecode(pair.substr(0, eq));
    auto value = QueryDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key || !value) return ErrorResponse(400, "The query holds a malformed percent escape.");
    call.query.emplace(std::move(*key), std::move(*value));  // the first of repeated keys counts
  }
  // Done before the token check, which compares this GUID with the token's owner, and before
  // Audit, which uses it to find the log.
  if (auto guid = CanonicalUUIDv4(call.raw_guid)) call.guid = *guid;

  // Wrapped in a lambda called on the spot, so that each return inside it, refusals included,
  // still reaches Audit. Handlers can rely on the token having been accepted and, on {guid} paths,
  // on call.appliance not being null.
  Response response = [&] {
    if (auto denied = CheckAccess(endpoint->access, call)) return *denied;
    if (std::find(route->pattern.begin(), route->pattern.end(), kGuid) != route->pattern.end()) {
      if (call.guid.empty()) {
        return ErrorResponse(400, "'" + call.raw_guid + "' is not a version-4 UUID.");
      }
      call.appliance = store_.Find(call.guid);
      if (call.appliance == nullptr) {
        return ErrorResponse(404, "No appliance is registered under " + call.guid + ".");
      }
    }
    return (this->*endpoint->handle)(call);
  }();
  Audit(endpoint->event, call, response);
  return response;
}

// Returns nothing when the call may go on, or the response that ends it. A missing or unknown
// token gives 401, a valid token of the wrong kind 403. An appliance's token goes to further
// checks only where the rule accepts it; elsewhere it matches no role and falls through to the
// 403.
std::optional<Response> Api::Impl::CheckAccess(Access access, Call& call) {
  if (access == Access::kNone) return std::nullopt;
  if (!call.request.auth_token) return ErrorResponse(401, "The request carries no X-Auth-Token header.");
  const auto who = store_.Authenticate(*call.request.auth_token);
  if (!who) return ErrorResponse(401, "The X-Auth-Token is not valid.");
  const AccessRule rule = RuleFor(access);
  if (who->role == Role::kAppliance && rule.appliance) return CheckApplianceToken(*who, call);
  if (rule.role == who->role) return std::nullopt;
  return ErrorResponse(403, "This operation needs " + std::string(rule.needs) + ".");
}

// An appliance acts for itself only, only while enabled, and, while its ACL is
// on, only from a whitelisted address.
std::optional<Response> Api::Impl::CheckApplianceToken(const Identity& who, const Call& call) {
  // A malformed GUID in the path left call.guid empty, so an appliance gets this 403 for it where
  // a profile token would get the 400.
  if (who.guid != call.guid) return ErrorResponse(403, "The token belongs to another appliance.");
  const Appliance* self = store_.Find(who.guid);
  if (self == nullptr) return ErrorResponse(401, "The X-Auth-Token is not valid.");
  if (!self->enabled) return ErrorResponse(403, "Appliance " + self->guid + " is disabled.");
  if (self->acl_enabled) {
    const auto ip = ParseIpv4(call.request.client_ip);
    // Blocks are kept as text and parsed on each check. An empty whitelist matches nothing, so
    // switching the ACL on with no blocks shuts the appliance out until an admin changes one or
    // the other. A client address that does not parse as IPv4 is refused as well.
    const bool allowed = ip && std::any_of(self->cidr_blocks.begin(), self->cidr_blocks.end(), [&](const auto& b) {
                           const auto block = ParseIpv4Block(b);
                           return block && block->Contains(*ip);
                         });
    if (!allowed) {
      return ErrorResponse(403, "The client address " + call.request.client_ip +
                                    " is not on the IP whitelist of appliance " + self->guid + ".");
    }
  }
  return std::nullopt;
}

// Looks the appliance up by GUID instead of using call.appliance, which is still null when access
// was refused. A refused call is thus logged against the appliance it named, if that is
// registered. Calls naming no valid GUID are dropped.
void Api::Impl::Audit(const Event& event, const Call& call, const Response& response) {
  if (event.id.empty() || call.guid.empty()) return;
  Appliance* appliance = store_.Find(call.guid);  // gone after a deregistration, and its log with it
  if (appliance == nullptr) return;
  AuditEntry entry;
  entry.occurrence = call.now;
  entry.client_ip = call.request.client_ip;
  entry.event_id = event.id;
  entry.name = event.name;
  entry.description = event.description;
  // A refusal records only status and title, not the detail text, so values echoed from the
  // request do not enter the log this way.
  entry.details = response.status < 300 ? call.details
                                        : "Refused: " + std::to_string(response.status) + " " +
                                              std::string(StatusTitle(response.status)) + ".";
  store_.Record(*appliance, std::move(entry));
}

// The token is included only in the answers of Register and ResetToken; other callers pass false.
json Api::Impl::ApplianceResource(const Appliance& a, bool with_token) const {
  json attributes = {{"created", FormatTime(a.created)}, {"status", ToString(a.enabled)}};
  if (with_token) attributes["auth_token"] = a.token;
  return {{"attributes", attributes}, {"id", a.guid}, {"links", {{"self", Link(a.guid)}}}, {"type", "appliance"}};
}

// The secret is included only by ReadPassphrase; even the answer to a generation leaves it out.
// The ID comes from the client and may hold a slash or other reserved characters, so it is encoded
// for the link.
json Api::Impl::PassphraseResource(const Appliance& a, const Passphrase& p, bool with_secret) const {
  json attributes = {{"appliance_guid", a.guid}, {"created", FormatTime(p.created)}};
  if (with_secret) attributes["passphrase"] = p.secret;
  return {{"attributes", attributes},
          {"id", p.id},
          {"links", {{"self", Link(a.guid, "/passphrases/" + PercentEncode(p.id))}}},
          {"type", "passphrase"}};
}

// Describes the switch, while Whitelist describes the blocks. Both carry the id "ip_acl" and the
// same self link, so clients tell them apart by type: "acl" here, "ip_acl" there.
json Api::Impl::AclComponent(const Appliance& a) const {
  const std::string path = Link(a.guid, "/acl/ip");
  return {{"attributes", {{"appliance_guid", a.guid}, {"path", path}, {"status", ToString(a.acl_enabled)}}},
          {"id", "ip_acl"},
          {"links", {{"self", path}}},
          {"type", "acl"}};
}

json Api::Impl::Whitelist(const Appliance& a) const {
  return {{"attributes", {{"cidr_blocks", a.cidr_blocks}}},
          {"id", "ip_acl"},
          {"links", {{"self", Link(a.guid, "/acl/ip")}}},
          {"type", "ip_acl"}};
}

json Api::Impl::AuditEntryResource(const Appliance& a, const AuditEntry& e) const {
  return {{"attributes",
           {{"appliance_guid", a.guid},
            {"client_ip", e.client_ip},
            {"description", e.description},
            {"details", e.details},
            {"event_id", e.event_id},
            {"name", e.name},
            {"occurrence", FormatTime(e.occurrence)}}},
          {"id", std::to_string(e.id)},
          {"type", "audit_log"}};
}

Response Api::Impl::ListAppliances(Call&) {
  json data = json::array();
  for (const Appliance* a : store_.All()) data.push_back(ApplianceResource(*a, false));
  // Taken before data is moved into the answer, after which its size no longer counts the
  // appliances.
  const std::size_t count = data.size();
  return Answer(200, {{"data", std::move(data)}, {"links", {{"self", base_ + "/appliances"}}}, {"meta", {{"count", count}}}});
}

// This path has no {guid}, so the GUID comes from the body. A body refused before that point
// leaves call.guid empty and is not logged; a duplicate gets 409 and an entry in the existing
// appliance's log.
Response Api::Impl::Register(Call& call) {
  auto data = ReadData(call.request.body, "appliance");
  if (!data.ok()) return ErrorResponse(400, data.err->Error());
  const json& id = Member(data.value, "id");
  const auto guid = id.is_string() ? CanonicalUUIDv4(id.get<std::string>()) : std::nullopt;
  if (!guid) return ErrorResponse(400, "data.id must be a version-4 UUID, received " + Quote(id) + ".");
  call.guid = *guid;  // so the log of an appliance registered already shows the attempt
  if (store_.Find(*guid) != nullptr) return ErrorResponse(409, "Appliance " + *guid + " is registered already.");
  auto appliance = store_.Register(*guid, call.now);
  if (!appliance.ok()) return ErrorResponse(500, appliance.err->Error());
  call.details = "Registered, status enabled.";
  Response response = Answer(201, {{"data", ApplianceResource(*appliance.value, true)}, {"links", {{"self", Link(*guid)}}}});
  response.headers.emplace_back("Location", Link(*guid));
  return response;
}

Response Api::Impl::GetAppliance(Call& call) {
  call.details = "Status " + ToString(call.appliance->enabled) + ".";
  return Answer(200, {{"data", ApplianceResource(*call.appliance, false)}});
}

Response Api::Impl::PatchAppliance(Call& call) {
  auto data = ReadData(call.request.body, "appliance");
  if (!data.ok()) return ErrorResponse(400, data.err->Error());
  const json& id = Member(data.value, "id");
  // Compares canonical forms, so a different spelling of the same UUID is accepted. Text that is
  // no version-4 UUID gives an empty optional, which equals no GUID and is refused too.
  if (!id.is_string() || CanonicalUUIDv4(id.get<std::string>()) != call.guid) {
    return ErrorResponse(400, "data.id must name the appliance of the path, " + call.guid + ", received " +
                                  Quote(id) + ".");
  }
  const auto status = ReadStatus(data.value);
  if (!status.ok()) return ErrorResponse(400, status.err->Error());
  // Takes effect with the next request: CheckApplianceToken refuses a disabled appliance's own
  // token, while profile tokens keep working on it.
  call.appliance->enabled = status.value;
  call.details = "Status set to " + ToString(status.value) + ".";
  return Answer(200, {{"data", ApplianceResource(*call.appliance, false)}, {"links", {{"self", Link(call.guid)}}}});
}

Response Api::Impl::Deregister(Call& call) {
  // Exactly 24 hours is still inside the window; only a longer time is refused.
  if (call.now - call.appliance->created > kDeregistrationWindow) {
    return ErrorResponse(403, "Appliance " + call.guid + " was registered at " + FormatTime(call.appliance->created) +
                                  "; an appliance can only be deregistered within 24 hours of its registration.");
  }
  // The appliance and its log are gone after this, so the pointer is cleared and the message uses
  // call.guid. No details are set because Audit finds no log to write to.
  store_.Remove(call.guid);
  call.appliance = nullptr;
  return Answer(200, {{"meta", {{"message", "Appliance " + call.guid + " was deregistered."}}}});
}

Response Api::Impl::ResetToken(Call& call) {
  if (auto err = store_.ResetToken(*call.appliance)) return ErrorResponse(500, err->Error());
  call.details = "A new token was issued; the previous one no longer works.";
  return Answer(200, {{"data", ApplianceResource(*call.appliance, true)}, {"links", {{"self", Link(call.guid)}}}});
}

Response Api::Impl::ListPassphrases(Call& call) {
  json data = json::array();
  for (const Passphrase& p : call.appliance->passphrases) {
    json entry = PassphraseResource(*call.appliance, p, false);
    entry.erase("type");  // list entries carry no type
    data.push_back(std::move(entry));
  }
  call.details = std::to_string(data.size()) + " passphrase IDs.";
  return Answer(200, {{"data", std::move(data)}, {"links", {{"self", Link(call.guid, "/passphrases")}}}});
}

Response Api::Impl::GeneratePassphrase(Call& call) {
  auto data = ReadData(call.request.body, "passphrase");
  if (!data.ok()) return ErrorResponse(400, data.err->Error());
  const json& id = Member(data.value, "id");
  // An id that is no string counts as length 0 and shares the refusal of an empty one. Fifty
  // two-byte letters are 100 bytes but 50 characters, and are accepted.
  const std::size_t length = id.is_string() ? Utf8Length(id.get_ref<const std::string&>()) : 0;
  if (length == 0 || length > kMaxPassphraseIdLength) {
    return ErrorResponse(400, "data.id must be a passphrase ID of 1 to 50 characters, received " + Quote(id) + ".");
  }
  const std::string& pid = id.get_ref<const std::string&>();
  if (call.appliance->FindPassphrase(pid) != nullptr) {
    return ErrorResponse(409, "A passphrase is stored under the ID '" + pid + "' already.");
  }
  // Made before anything is stored, so a failure here leaves the appliance without a half-made
  // entry and the ID free for another try.
  auto secret = RandomPassphrase();
  if (!secret.ok()) return ErrorResponse(500, secret.err->Error());
  call.appliance->passphrases.push_back(Passphrase{pid, secret.value, call.now});
  call.details = "Passphrase ID '" + pid + "'.";
  return Answer(200, {{"data", PassphraseResource(*call.appliance, call.appliance->passphrases.back(), false)},
                      {"links", {{"self", Link(call.guid, "/passphrases")}}}});
}

Response Api::Impl::ReadPassphrase(Call& call) {
  const Passphrase* p = call.appliance->FindPassphrase(call.id);
  if (p == nullptr) {
    return ErrorResponse(404, "No passphrase is stored under the ID '" + call.id + "' for appliance " + call.guid + ".");
  }
  call.details = "Passphrase ID '" + p->id + "'.";
  json doc = PassphraseResource(*call.appliance, *p, true);
  // Copied before doc is moved below; the document repeats the resource's links at its top level.
  json links = doc["links"];
  return Answer(200, {{"data", std::move(doc)}, {"links", std::move(links)}});
}

Response Api::Impl::ListAcl(Call& call) {
  call.details = "ip_acl " + ToString(call.appliance->acl_enabled) + ".";
  return Answer(200, {{"data", json::array({AclComponent(*call.appliance)})}});
}

Response Api::Impl::SwitchAcl(Call& call) {
  auto data = ReadData(call.request.body, "acl");
  if (!data.ok()) return ErrorResponse(400, data.err->Error());
  const json& id = Member(data.value, "id");
  // The id may be left out, which Member reports as null, but if given it has to be "ip_acl".
  if (!id.is_null() && id != "ip_acl") {
    return ErrorResponse(400, "data.id must be \"ip_acl\", the one ACL component, received " + Quote(id) + ".");
  }
  const auto status = ReadStatus(data.value);
  if (!status.ok()) return ErrorResponse(400, status.err->Error());
  call.appliance->acl_enabled = status.value;
  call.details = "ip_acl set to " + ToString(status.value) + ".";
  return Answer(200, {{"data", AclComponent(*call.appliance)}, {"links", {{"self", Link(call.guid, "/acl")}}}});
}

Response Api::Impl::ReadWhitelist(Call& call) {
  call.details = std::to_string(call.appliance->cidr_blocks.size()) + " CIDR blocks.";
  return Answer(200, {{"data", Whitelist(*call.appliance)}, {"links", {{"self", Link(call.guid, "/acl/ip")}}}});
}

// Replaces the list as a whole. Blocks are collected aside and swapped in only once all have
// parsed, so one bad entry leaves the old list untouched. An empty list is accepted and clears it;
// duplicates and the client's spelling are kept.
Response Api::Impl::ReplaceWhitelist(Call& call) {
  auto data = ReadData(call.request.body, "ip_acl");
  if (!data.ok()) return ErrorResponse(400, data.err->Error());
  const json& list = Member(Member(data.value, "attributes"), "cidr_blocks");
  if (!list.is_array()) return ErrorResponse(400, "data.attributes.cidr_blocks must be a list of CIDR blocks.");
  std::vector<std::string> blocks;
  for (const json& block : list) {
    if (!block.is_string() || !ParseIpv4Block(block.get_ref<const std::string&>())) {
      return ErrorResponse(400, Quote(block) + " is not an IPv4 CIDR block.");
    }
    blocks.push_back(block.get<std::string>());
  }
  call.appliance->cidr_blocks = std::move(blocks);
  call.details = std::to_string(call.appliance->cidr_blocks.size()) + " CIDR blocks.";
  return Answer(200, {{"data", Whitelist(*call.appliance)}, {"links", {{"self", Link(call.guid, "/acl/ip")}}}});
}

// Listed in the table although it changes nothing, so that an admin gets directions to the right
// requests instead of a plain 405.
Response Api::Impl::PatchWhitelist(Call& call) {
  return ErrorResponse(400, "The whitelist is replaced as a whole with PUT " + Link(call.guid, "/acl/ip") +
                                "; the ACL is switched with PATCH " + Link(call.guid, "/acl") + ".");
}

// Filters the log by day, then cuts out one page. Both parameter groups are tables of key, target
// and limit, so a further number or date needs only a row there. The result keeps the log's own
// order.
Response Api::Impl::AuditLog(Call& call) {
  const auto param = [&](const std::string& key) -> const std::string* {
    const auto it = call.query.find(key);
    return it == call.query.end() ? nullptr : &it->second;
  };
  std::int64_t page = 1;
  std::int64_t size = kDefaultPageSize;
  // The limits also keep the paging arithmetic small: page times size is at most 100,000,000,000,
  // far within 64 bits.
  const struct {
    const char* key;
    std::int64_t* target;
    std::int64_t max;
  } numbers[] = {{"page", &page, 1'000'000'000}, {"size", &size, kMaxPageSize}};
  for (const auto& n : numbers) {
    const std::string* text = param(n.key);
    if (text == nullptr) continue;
    const auto value = support::ParseBoundedDecimal(*text, 1, n.max);
    if (!value) {
      return ErrorResponse(400, std::string(n.key) + " must be a whole number from 1 to " + std::to_string(n.max) +
                                    ", received '" + *text + "'.");
    }
    *n.target = *value;
  }
  // Whole UTC days, both ends included.
  Clock::time_point from = Clock::time_point::min();
  // Exclusive, unlike the date the client gives: "end" is shifted by 24 hours to the start of the
  // following day, so entries from its last moment still count.
  Clock::time_point until = Clock::time_point::max();
  const struct {
    const char* key;
    Clock::time_point* target;
    Clock::duration shift;
  } days[] = {{"start", &from, {}}, {"end", &until, std::chrono::hours(24)}};
  for (const auto& d : days) {
    const std::string* text = param(d.key);
    // An empty value, as in "start=", is treated as no limit, whereas an empty page or size goes
    // to the number check above.
    if (text == nullptr || text->empty()) continue;
    const auto day = ParseDay(*text);
    if (!day) {
      return ErrorResponse(400, std::string(d.key) + " must be a date written YYYY-MM-DD, received '" + *text + "'.");
    }
    *d.target = *day + d.shift;
  }
  // The same day for both leaves a range of 24 hours and passes. A start one day after the end
  // makes the two bounds equal, hence >= and not >.
  if (from >= until) return ErrorResponse(400, "The start date lies after the end date.");

  // Pointers into the appliance's log, valid because nothing is added to it during this call.
  std::vector<const AuditEntry*> matching;
  for (const AuditEntry& e : call.appliance->log) {
    if (e.occurrence >= from && e.occurrence < until) matching.push_back(&e);
  }
  const auto count = static_cast<std::int64_t>(matching.size());
  // Rounds up: 30 entries at 25 per page give (30 + 24) / 25 = 2 pages, and 0 entries give 0.
  const std::int64_t total_pages = (count + size - 1) / size;
  json data = json::array();
  // With 30 entries, page 2 of 25 runs from 25 up to min(30, 50) and yields five. Page 3 would
  // start at 50, so the loop does not run and the answer is an empty list with status 200, not an
  // error.
  for (std::int64_t i = (page - 1) * size; i < std::min(count, page * size); ++i) {
    data.push_back(AuditEntryResource(*call.appliance, *matching[static_cast<std::size_t>(i)]));
  }
  // An empty log has no pages: every page counter is 0 then.
  const bool empty = count == 0;
  json meta = {{"count", count},
               {"current_page", empty ? 0 : page},
               {"first_page", empty ? 0 : 1},
               {"last_page", total_pages},
               {"per_page", size},
               {"total_pages", total_pages}};
  return Answer(200, {{"data", std::move(data)},
                      {"links", {{"self", Link(call.guid, "/audit-log")}}},
                      {"meta", std::move(meta)}});
}

Response Api::Impl::Age(Call& call) {
  std::string text;
  // The query wins over the body, which is not even read when "hours" is present. With neither,
  // the text stays empty and is checked like any other.
  if (const auto it = call.query.find("hours"); it != call.query.end()) {
    text = it->second;
  } else if (!call.request.body.empty()) {
    auto doc = ParseJsonBody(call.request.body);
    // The conditional makes a temporary copy, which the reference keeps alive. A body that does
    // not parse gives null and so ends in the same 400 as a wrong value.
    const json& hours = doc.ok() ? Member(doc.value, "hours") : json();
    // Dump keeps the quotes of a string, so {"hours": "5"} does not pass for the number 5; a
    // fraction likewise keeps its decimal point.
    text = hours.is_number_integer() ? std::to_string(hours.get<std::int64_t>()) : Dump(hours);
  }
  const auto hours = support::ParseBoundedDecimal(text, 1, kMaxAgeHours);
  if (!hours) {
    return ErrorResponse(400, "Give the hours to age the appliance by as ?hours=N or {\"hours\": N}, N from 1 to " +
                                  std::to_string(kMaxAgeHours) + ".");
  }
  Store::Age(*call.appliance, std::chrono::hours(*hours));
  return Answer(200, {{"data", ApplianceResource(*call.appliance, false)}, {"links", {{"self", Link(call.guid)}}}});
}

Response Api::Impl::Stats(Call&) {
  // Same wording as for an unknown path, so without a hook the endpoint looks absent. The token is
  // checked first, so a caller without the admin token sees 401 or 403 instead.
  if (!stats_.report) return ErrorResponse(404, "There is no resource at " + base_ + "/_sandbox/stats.");
  return Answer(200, {{"meta", stats_.report()}});
}

Response Api::Impl::ResetStats(Call&) {
  if (!stats_.reset) return ErrorResponse(404, "There is no resource at " + base_ + "/_sandbox/stats.");
  stats_.reset();
  return Answer(200, {{"meta", {{"message", "The statistics were reset."}}}});
}

}  // namespace sandbox
