// What the endpoints the tool uses put on the wire, seen by the loopback
// HTTPS server: method, raw path, query, headers and body bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "quorsvc/models/models.h"
#include "runtime/client.h"
#include "tests/quorsvc/operations_fixture.h"
#include "tests/testsupport/raw_tls_server.h"
#include "tests/testsupport/stub_client.h"

namespace {

using namespace ops_test;  // NOLINT
namespace models = quorsvc::models;
using namespace std::chrono_literals;

// A std::string copy of the array, because two character arrays cannot be joined with + when the
// expected paths are built.
const std::string kG = kGUID;

// Makes the writer that puts its value into the X-Auth-Token header. An empty value is still a
// writer, unlike the null pointer that other tests pass for no authentication.
Auth Token(std::string value) { return runtime::APIKeyAuth("X-Auth-Token", "header", std::move(value)); }

// Builds addressed params whose record body holds the given data. The member pointer selects the
// body field, and Params and Doc are deduced from it, so one helper serves the endpoints with
// different document types. The data is shared, not copied: calls made with the same pointer see
// the same object.
template <class Params, class Doc, class Data>
std::shared_ptr<Params> WithBody(std::shared_ptr<Doc> Params::*member, std::shared_ptr<Data> data) {
  auto params = Addressed<Params>();
  auto doc = std::make_shared<Doc>();
  doc->Data = std::move(data);
  (*params).*member = std::move(doc);
  return params;
}

// A call with addressed params and a token.
template <class R, class Params>
std::function<Got(Client&)> Calling(R (Client::*method)(std::shared_ptr<Params>, Auth)) {
  // Only the method pointer is captured. The params and the token are built anew on each call, so
  // no state passes from one call to the next.
  return [method](Client& c) { return Normalize((c.*method)(Addressed<Params>(), Token("t0k"))); };
}

// The same with a record body whose data is `data`.
template <class R, class Params, class Doc, class Data>
std::function<Got(Client&)> Sending(R (Client::*method)(std::shared_ptr<Params>, Auth),
                                    std::shared_ptr<Doc> Params::*member, std::shared_ptr<Data> data) {
  // Captures by value, since the returned function outlives this call. Each run wraps the data in
  // a new document, but the data object itself is shared between runs.
  return [=](Client& c) { return Normalize((c.*method)(WithBody(member, data), Token("t0k"))); };
}

// One client call and the exact request it must produce. The base path and the status set up the
// transport and the server; the fields from method onwards are compared with what the server
// received.
struct ShapeCase {
  std::string name;
  // Prefix given to the transport. An empty one must leave paths such as /appliances/... without
  // any prefix.
  std::string base_path;
  std::function<Got(Client&)> call;
  int status;  // the answer, a documented success
  std::string method;
  // Compared in its raw form, so percent escapes are expected here as sent, not decoded.
  std::string path;
  std::string query;
  // Nullopt means that the header must be absent, which is not the same as present and empty.
  // Calls without a body expect no content type.
  std::optional<std::string> content_type;
  std::optional<std::string> token;
  // Exact bytes, so key order and spacing count. Empty for calls that send no body.
  std::string body;
};

std::vector<ShapeCase> ShapeCases() {
  // Returns a function that copies the arguments, so it stays valid after this function has
  // returned. The size is fixed, which is why size=25 appears in each audit log query below.
  const auto audit_log = [](std::optional<std::int64_t> page, std::optional<std::string> start,
                            std::optional<std::string> end) {
    return [=](Client& c) {
      auto params = Addressed<GetAppliancesGUIDAuditLogParams>();
      params->WithPage(page).WithSize(25).WithStart(start).WithEnd(end);
      return Normalize(c.GetAppliancesGUIDAuditLog(params, Token("t0k")));
    };
  };
  const auto read_passphrase = [](std::string id) {
    return [=](Client& c) {
      auto params = Addressed<GetAppliancesGUIDPassphrasesIDParams>();
      // Replaces the p1 that Addressed filled in, so that IDs with special characters can be
      // tried.
      params->SetID(id);
      return Normalize(c.GetAppliancesGUIDPassphrasesID(params, Token("t0k")));
    };
  };
  auto appliance = std::make_shared<models::AppliancesPostRequestData>();
  appliance->ID = kG;
  appliance->Type = "appliance";
  // The fields are assigned in a different order from the expected body, where the keys come as
  // attributes, id, type: the order on the wire belongs to the document, not to the caller.
  auto status = std::make_shared<models::AppliancesPatchGUIDRequestData>();
  status->Attributes = std::make_shared<models::AppliancesPatchGUIDRequestDataAttributes>();
  status->Attributes->Status = "enabled";
  status->ID = kG;
  status->Type = "appliance";
  auto passphrase = std::make_shared<models::AppliancesGUIDPassPhrasesPostRequestData>();
  passphrase->ID = "wifi";
  passphrase->Type = "passphrase";
  auto acl = std::make_shared<models::AppliancesGUIDACLPatchRequestData>();
  acl->Attributes = std::make_shared<models::AppliancesGUIDACLPatchRequestDataAttributes>();
  acl->Attributes->Status = "disabled";
  acl->ID = "ip_acl";
  acl->Type = "acl";
  auto whitelist = std::make_shared<models::AppliancesGUIDACLIPPutRequestData>();
  whitelist->Attributes = std::make_shared<models::AppliancesGUIDACLIPPutRequestDataAttributes>();
  // One entry has a prefix length and one is a bare address; both are expected unchanged and in
  // this order.
  whitelist->Attributes->CidrBlocks = std::vector<models::CidrBlock>{"10.0.0.0/8", "192.168.1.1"};
  whitelist->ID = kG;
  whitelist->Type = "ip_acl";

  // Two escaping rules meet in the rows below. In a path segment a space becomes %20 and a slash
  // %2F, so "a/b?c#d%e f" is sent as a%2Fb%3Fc%23d%25e%20f. In the query a space becomes + and a
  // real plus %2B, so "23:59:59+01:00" is sent as 23%3A59%3A59%2B01%3A00. A ".." segment has
  // nothing to escape and must reach the server as it stands.
  const std::string json_api = kJsonApi;
  return {
      {"register sends its document and no token", "/alpha",
       [=](Client& c) {
         // This method takes no token argument, so the Sending helper, which passes one, does not
         // fit its signature.
         return Normalize(c.PostAppliances(WithBody(&PostAppliancesParams::AppliancesPostRequest, appliance)));
       },
       201, "POST", "/alpha/appliances", "", json_api, std::nullopt,
       R"({"data":{"id":"6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d","type":"appliance"}})"},
      {"lookup under the base path", "/alpha", Calling(&Client::GetAppliancesGUID), 200, "GET",
       "/alpha/appliances/" + kG, "", std::nullopt, "t0k", ""},
      {"lookup without a base path", "", Calling(&Client::GetAppliancesGUID), 200, "GET", "/appliances/" + kG, "",
       std::nullopt, "t0k", ""},
      {"deregister", "/alpha", Calling(&Client::DeleteAppliancesGUID), 200, "DELETE", "/alpha/appliances/" + kG, "",
       std::nullopt, "t0k", ""},
      {"enable sends the status document", "/alpha",
       Sending(&Client::PatchAppliancesGUID, &PatchAppliancesGUIDParams::AppliancesPatchGUIDRequest, status), 200,
       "PATCH", "/alpha/appliances/" + kG, "", json_api, "t0k",
       R"({"data":{"attributes":{"status":"enabled"},"id":"6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d","type":"appliance"}})"},
      {"resetauth sends no body", "/alpha", Calling(&Client::PostAppliancesGUIDAuthtoken), 200, "POST",
       "/alpha/appliances/" + kG + "/authtoken", "", std::nullopt, "t0k", ""},
      {"passphrases", "/alpha", Calling(&Client::GetAppliancesGUIDPassphrases), 200, "GET",
       "/alpha/appliances/" + kG + "/passphrases", "", std::nullopt, "t0k", ""},
      {"genpassphrase sends its document", "/alpha",
       Sending(&Client::PostAppliancesGUIDPassphrases,
               &PostAppliancesGUIDPassphrasesParams::AppliancesGUIDPassPhrasesPostRequest, passphrase),
       200, "POST", "/alpha/appliances/" + kG + "/passphrases", "", json_api, "t0k",
       R"({"data":{"id":"wifi","type":"passphrase"}})"},
      {"a passphrase ID stays one path segment", "/alpha", read_passphrase("a/b?c#d%e f"), 200, "GET",
       "/alpha/appliances/" + kG + "/passphrases/a%2Fb%3Fc%23d%25e%20f", "", std::nullopt, "t0k", ""},
      {"a dot-dot passphrase ID is not resolved", "/alpha", read_passphrase(".."), 200, "GET",
       "/alpha/appliances/" + kG + "/passphrases/..", "", std::nullopt, "t0k", ""},
      {"lookupacl", "/alpha", Calling(&Client::GetAppliancesGUIDACL), 200, "GET", "/alpha/appliances/" + kG + "/acl",
       "", std::nullopt, "t0k", ""},
      {"disableacl sends the switch document", "/alpha",
       Sending(&Client::PatchAppliancesGUIDACL, &PatchAppliancesGUIDACLParams::AppliancesGUIDACLPatchRequest, acl), 200,
       "PATCH", "/alpha/appliances/" + kG + "/acl", "", json_api, "t0k",
       R"({"data":{"attributes":{"status":"disabled"},"id":"ip_acl","type":"acl"}})"},
      {"lookupnetworkacl", "/alpha", Calling(&Client::GetAppliancesGUIDACLIP), 200, "GET",
       "/alpha/appliances/" + kG + "/acl/ip", "", std::nullopt, "t0k", ""},
      {"updatenetworkacl sends the whitelist", "/alpha",
       Sending(&Client::PutAppliancesGUIDACLIP, &PutAppliancesGUIDACLIPParams::AppliancesGUIDACLIPPutRequest,
               whitelist),
       200, "PUT", "/alpha/appliances/" + kG + "/acl/ip", "", json_api, "t0k",
       R"({"data":{"attributes":{"cidr_blocks":["10.0.0.0/8","192.168.1.1"]},"id":"6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d","type":"ip_acl"}})"},
      {"auditlog first page without dates", "/alpha", audit_log(1, std::nullopt, std::nullopt), 200, "GET",
       "/alpha/appliances/" + kG + "/audit-log", "page=1&size=25", std::nullopt, "t0k", ""},
      {"auditlog with both dates, keys in order, form-encoded", "/alpha",
       audit_log(3, "2024-01-01 00:00:00", "2024-02-01T23:59:59+01:00"), 200, "GET",
       "/alpha/appliances/" + kG + "/audit-log",
       "end=2024-02-01T23%3A59%3A59%2B01%3A00&page=3&size=25&start=2024-01-01+00%3A00%3A00", std::nullopt, "t0k", ""},
      {"auditlog empty dates send no key", "/alpha", audit_log(2, "", ""), 200, "GET",
       "/alpha/appliances/" + kG + "/audit-log", "page=2&size=25", std::nullopt, "t0k", ""},
      {"auditlog unset page sends no key", "/alpha", audit_log(std::nullopt, std::nullopt, "x"), 200, "GET",
       "/alpha/appliances/" + kG + "/audit-log", "end=x&size=25", std::nullopt, "t0k", ""},
      {"a free-form body that holds a value is sent as it is", "/alpha",
       [](Client& c) {
         auto params = Addressed<PostAppliancesGUIDAuthtokenParams>();
         // The space after the colon and the comma goes away, but the number keeps its text: 2.50
         // must not turn into 2.5. Without a value this endpoint sends no body at all, as the
         // resetauth row shows.
         params->SetAppliancesGUIDAuthtokenPostRequest(models::Any::Parse(R"({"x": [1, 2.50]})").value);
         return Normalize(c.PostAppliancesGUIDAuthtoken(params, Token("t0k")));
       },
       200, "POST", "/alpha/appliances/" + kG + "/authtoken", "", json_api, "t0k", R"({"x":[1,2.50]})"},
      {"a 405-only endpoint carries no token", "/alpha",
       [](Client& c) { return Normalize(c.PutAppliances(Addressed<PutAppliancesParams>())); }, 405, "PUT",
       "/alpha/appliances", "", std::nullopt, std::nullopt, ""},
  };
}

TEST(OperationsRequests, TheRequestOnTheWire) {
  for (const auto& c : ShapeCases()) {
    SCOPED_TRACE(c.name);
    // A new server for each row, because the base path differs and the recorded requests must hold
    // this row's request alone.
    Harness h(c.base_path);
    h.server.Expect(c.method, c.path).Respond(c.status, {{"Content-Type", kJsonApi}}, "{}");
    const Got got = c.call(h.client);
    // Integer division keeps the first digit: 200 and 201 give 2, while 405 gives 4 and skips the
    // check, since that row is expected to fail.
    if (c.status / 100 == 2) {
      // The message is evaluated only when the check fails, that is when err is not null, so the
      // dereference cannot hit a null pointer.
      EXPECT_EQ(got.err, nullptr) << got.err->Error();
    }

    const auto requests = h.server.Requests();
    // Asserted rather than expected, because the next line indexes the list. It also rules out a
    // second request for the same call.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    // Compared as one tuple, so a failure shows all four parts together.
    EXPECT_EQ(std::tie(request.method, request.path, request.query, request.body),
              std::tie(c.method, c.path, c.query, c.body));
    using Header = std::optional<std::string>;
    // Accept is application/json in every row, although the bodies sent and received are JSON:API.
    // Header gives an optional, so a missing header compares equal to nullopt.
    EXPECT_EQ(std::tuple(request.Header("Accept"), request.Header("Content-Type"), request.Header("X-Auth-Token")),
              std::tuple(Header("application/json"), c.content_type, c.token));
  }
}

// Calls the method with new params whose record body is left unset and tells
// whether an empty document was stored back into them.
template <class Params, class Doc, class Method>
std::function<bool(Client&)> LeavingBodyUnset(std::shared_ptr<Doc> Params::*member, Method method) {
  // Captures the member and method pointers by value; the params are made inside, so each run
  // starts with a null body.
  return [=](Client& c) {
    auto params = Addressed<Params>();
    // Chosen at compile time: PostAppliances takes the params alone, the other listed methods also
    // take a token. The branch not taken is discarded for that instantiation, so a call with the
    // wrong number of arguments never has to compile.
    if constexpr (std::is_invocable_v<Method, Client&, std::shared_ptr<Params>>) {
      std::invoke(method, c, params);
    } else {
      std::invoke(method, c, params, Token("t0k"));
    }
    // Read through the pointer kept here after the call, so it shows whether the client wrote the
    // document into the caller's own object.
    return (*params).*member != nullptr;
  };
}

TEST(OperationsRequests, AnUnsetRecordBodyIsSentEmptyAndKept) {
  struct Case {
    std::string operation;
    std::function<bool(Client&)> call;
  };
  const std::vector<Case> cases = {
      {"PostAppliances", LeavingBodyUnset(&PostAppliancesParams::AppliancesPostRequest, &Client::PostAppliances)},
      {"PatchAppliancesGUID",
       LeavingBodyUnset(&PatchAppliancesGUIDParams::AppliancesPatchGUIDRequest, &Client::PatchAppliancesGUID)},
      {"PostAppliancesGUIDPassphrases",
       LeavingBodyUnset(&PostAppliancesGUIDPassphrasesParams::AppliancesGUIDPassPhrasesPostRequest,
                        &Client::PostAppliancesGUIDPassphrases)},
      {"PatchAppliancesGUIDACL",
       LeavingBodyUnset(&PatchAppliancesGUIDACLParams::AppliancesGUIDACLPatchRequest, &Client::PatchAppliancesGUIDACL)},
      {"PutAppliancesGUIDACLIP",
       LeavingBodyUnset(&PutAppliancesGUIDACLIPParams::AppliancesGUIDACLIPPutRequest, &Client::PutAppliancesGUIDACLIP)},
      {"PatchAppliancesGUIDACLIP", LeavingBodyUnset(&PatchAppliancesGUIDACLIPParams::AppliancesGUIDACLPatchRequest,
                                                    &Client::PatchAppliancesGUIDACLIP)},
  };
  // Shared by all cases, so the recorded requests pile up and each round looks at the last one
  // only.
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const EndpointCall& endpoint = Endpoints().at(c.operation);
    // The answer is a failure on purpose: the document must be stored back even when the call does
    // not succeed. The call's own result is ignored.
    h.server.Expect(endpoint.method, "/alpha" + endpoint.path).Respond(400, {{"Content-Type", kJsonApi}}, "{}");
    EXPECT_TRUE(c.call(h.client)) << "no document stored back";
    const auto request = h.server.Requests().back();
    // An unset record body becomes an empty object with a content type, not a request without a
    // body.
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.Header("Content-Type"), kJsonApi);
  }
}

TEST(OperationsRequests, AnEmptyTokenIsSentAndAMissingContentTypeReadsAsJSON) {
  const std::string body = R"({"errors":[{"title":"Not Found","detail":"x","status":404}]})";
  // A hand-written answer is used because it has to lack the Content-Type header. The length is
  // computed from the body, so the text above can change freely.
  testsupport::RawTlsServer server("HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
  Client client(TransportTo(server.host(), server.ca_file()));
  const auto got = client.GetAppliancesGUID(Addressed<GetAppliancesGUIDParams>(), Token(""));
  // The typed 404 can only come about if the body was read as JSON in spite of the missing header.
  ASSERT_NE(support::As<GetAppliancesGUIDNotFound>(got.err), nullptr) << got.err->Error();
  EXPECT_EQ(
      got.err->Error(),
      "[GET /appliances/{guid}][404] getAppliancesGuidNotFound  &{Errors:[&{Detail:x Status:404 Title:Not Found}]}");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // HTTP makes the space after the colon optional, so both spellings count. The leading line break
  // ties the match to the start of a header line.
  const bool empty_token = requests[0].find("\r\nX-Auth-Token: \r\n") != std::string::npos ||
                           requests[0].find("\r\nX-Auth-Token:\r\n") != std::string::npos;
  EXPECT_TRUE(empty_token) << requests[0];
  // Nothing is sent as a body, so the request must not announce a type for one.
  EXPECT_EQ(requests[0].find("Content-Type"), std::string::npos) << requests[0];
}

TEST(OperationsRequests, TheBodyReaderFollowsTheAnswersMediaType) {
  struct Case {
    std::string content_type;
    std::string want_error;  // empty: the typed answer
  };
  // The first three are read alike: the charset parameter does not get in the way of finding the
  // reader. A type without a reader fails with the full header text quoted, and a malformed one
  // fails earlier, while it is parsed.
  const std::vector<Case> cases = {
      {"application/vnd.api+json", ""},
      {"application/vnd.api+json; charset=utf-8", ""},
      {"application/json", ""},
      {"text/html; charset=utf-8", R"(no consumer: "text/html; charset=utf-8")"},
      {"application/json/extra", "parse content type: unexpected content after media subtype"},
  };
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type);
    // The body is valid JSON in every round, so the outcome depends on the header alone.
    h.server.Expect("GET", "/alpha/appliances/" + kG)
        .Respond(200, {{"Content-Type", c.content_type}}, R"({"data":{"id":"x"}})");
    const auto got = h.client.GetAppliancesGUID(Addressed<GetAppliancesGUIDParams>(), Token("t0k"));
    if (c.want_error.empty()) {
      ASSERT_TRUE(got.ok()) << got.err->Error();
      // Stops here if the payload has no data, before the next line follows the pointer.
      ASSERT_NE(got.value->Payload->Data, nullptr);
      EXPECT_EQ(got.value->Payload->Data->ID, "x");
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.err->Error(), c.want_error);
    }
  }
}

TEST(OperationsRequests, TimeoutContextAndClientComeFromTheParams) {
  auto stub = std::make_shared<testsupport::StubClient>();
  // Three calls follow, so three answers are registered.
  for (int i = 0; i < 3; ++i) {
    stub->Register(testsupport::MatchRequest("GET", "/alpha/appliances/" + kG),
                   testsupport::Reply(200, {{"Content-Type", kJsonApi}}, "{}"));
  }
  // The transport's own client must not be used when the params name one.
  Client client(TransportThrough(std::make_shared<testsupport::StubClient>()));
  // The length of an hour plays no part in the checks; the context is compared by pointer identity
  // further down.
  const auto context = runtime::RequestContext::WithTimeout(1h);

  auto defaults = NewGetAppliancesGUIDParams();
  defaults->WithGUID(kG).WithHTTPClient(stub);
  EXPECT_TRUE(client.GetAppliancesGUID(defaults, nullptr).ok());
  auto shorter = NewGetAppliancesGUIDParams();
  shorter->WithGUID(kG).WithHTTPClient(stub).WithTimeout(5s);
  EXPECT_TRUE(client.GetAppliancesGUID(shorter, nullptr).ok());
  // Keeps the 30 s that a new params object holds, which makes the timeout of 0 checked below
  // meaningful.
  auto cancellable = NewGetAppliancesGUIDParams();
  cancellable->WithGUID(kG).WithHTTPClient(stub).WithContext(context);
  EXPECT_TRUE(client.GetAppliancesGUID(cancellable, nullptr).ok());

  const auto requests = stub->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].timeout, 30s);
  EXPECT_EQ(requests[0].context, nullptr);
  EXPECT_EQ(requests[1].timeout, 5s);
  EXPECT_EQ(requests[2].context, context);
  // With a context in the params, the request carries that context and no timeout, so the 30 s
  // default is not applied on top of it.
  EXPECT_EQ(requests[2].timeout, 0s);
  // Scheme, host and base path still come from the transport, although the client that sends is
  // the one from the params.
  EXPECT_EQ(requests[0].url, "https://quorvex.example/alpha/appliances/" + kG);
}

TEST(OperationsRequests, NullParamsGetTheDefaultTimeout) {
  auto stub = std::make_shared<testsupport::StubClient>();
  // Null params leave the GUID empty, so the path ends right after the slash.
  stub->Register(testsupport::MatchRequest("GET", "/alpha/appliances/"),
                 testsupport::Reply(200, {{"Content-Type", kJsonApi}}, "{}"));
  stub->Register(testsupport::MatchRequest("DELETE", "/alpha/appliances"),
                 testsupport::Reply(405, {{"Content-Type", kJsonApi}}, ""));
  Client client(TransportThrough(stub));
  EXPECT_TRUE(client.GetAppliancesGUID(nullptr, nullptr).ok());
  // This endpoint has no success type, so the method returns a bare error instead of a result with
  // a value.
  EXPECT_NE(support::As<DeleteAppliancesMethodNotAllowed>(client.DeleteAppliances(nullptr)), nullptr);
  const auto requests = stub->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].timeout, runtime::kDefaultTimeout);
  EXPECT_EQ(requests[1].timeout, runtime::kDefaultTimeout);
  // An absent body is kept apart from an empty one: no body may be attached at all.
  EXPECT_FALSE(requests[1].body.has_value());
}

TEST(OperationsRequests, TransportFailuresComeBackUnchanged) {
  auto stub = std::make_shared<testsupport::StubClient>();
  // Makes the stub fail without any HTTP answer, as a refused connection would.
  stub->Register(testsupport::MatchRequest("POST", "/alpha/appliances"),
                 testsupport::ReplyError("connect to quorvex.example port 443 failed: Connection refused"));
  Client client(TransportThrough(stub));
  const auto got = client.PostAppliances(NewPostAppliancesParams());
  EXPECT_EQ(got.value, nullptr);
  ASSERT_NE(got.err, nullptr);
  // The full text is compared, so the method must not add a prefix of its own.
  EXPECT_EQ(got.err->Error(), "connect to quorvex.example port 443 failed: Connection refused");

  // A client may be built without a transport; the call then returns an error that names the
  // method instead of following a null pointer.
  Client nowhere(nullptr);
  const auto none = nowhere.GetAppliancesGUID(nullptr, nullptr);
  ASSERT_NE(none.err, nullptr);
  EXPECT_EQ(none.err->Error(), "GetAppliancesGUID: no transport");
}

}  // namespace
