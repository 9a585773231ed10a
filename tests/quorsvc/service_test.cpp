// The service layer in-process over a stub HTTP client: the translation rule,
// answers that lack what an operation reads, and audit-log hydration.
#include <gtest/gtest.h>

#include "quorsvc/client.h"
#include "quorsvc/client/appliance_client.h"
#include "quorsvc/client/operations/operations_client.h"
#include "runtime/client.h"
#include "runtime/transport.h"
#include "support/formats.h"
#include "tests/testsupport/stub_client.h"

namespace {

using testsupport::MatchRequest;
using testsupport::Reply;

// kId and kPath must spell the same UUID: the service is called with kId, and the stub answers
// only at the path registered for it. The path is in lower case, the form String() gives back
// further down.
const support::UUID kId = support::UUID::Parse("6ba7b810-9dad-41d1-80b4-00c04fd430c8").value;
// Starts with /alpha because the base URL in NewService has that path, while the operation's own
// route, as the error texts show, is just /appliances/{guid}.
const std::string kPath = "/alpha/appliances/6ba7b810-9dad-41d1-80b4-00c04fd430c8";

struct ServiceTest : ::testing::Test {
  std::shared_ptr<testsupport::StubClient> stub = std::make_shared<testsupport::StubClient>();

  // Builds a whole new client stack on each call, but over the fixture's one stub. Answers
  // registered on the stub before or after this call therefore reach the service it returns.
  quorsvc::Service NewService() {
    auto dsn = support::ParseURL("https://api.example.com/alpha").value;
    auto transport = quorsvc::NewTransport(dsn, stub);
    auto facade = quorsvc::client::NewApplianceClient(transport, &support::FormatRegistry::Default());
    return quorsvc::Service(facade, runtime::APIKeyAuth("X-Auth-Token", "header", "t"));
  }

  // The tests register an answer right before the one request meant to read it, often again for
  // the same method and path. Keep that pairing when adding cases, so that none depends on a reply
  // left from an earlier one.
  void Answer(const std::string& method, const std::string& path, int status, const std::string& body) {
    stub->Register(MatchRequest(method, path), Reply(status, {{"Content-Type", "application/vnd.api+json"}}, body));
  }
};

// The assertion on has_value() leaves this helper before the dereferences below, but it does not
// end the calling test, which carries on after the call.
void ExpectError(const std::optional<quorsvc::Error>& err, const std::string& title, const std::string& detail,
                 std::int64_t status) {
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->Title, title);
  EXPECT_EQ(err->Detail, detail);
  EXPECT_EQ(err->Status, status);
}

// A documented failure takes title, detail and status from the first error object in the body.
// Without such an object the title is "Empty error response", and any other failure here is
// "Unhandled error", both with status -1.
TEST_F(ServiceTest, TranslationOfTypedAndOtherFailures) {
  // status is the HTTP status the stub sends and code is the Status expected in the resulting
  // error. They differ on purpose: HTTP 401 with 499 in the body must give 499, and a body without
  // a status gives 0, not the HTTP 400.
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string title, detail;
    std::int64_t code;
  } cases[] = {
      {"first error object", 404, R"({"errors":[{"title":"Not Found","detail":"x","status":404},{"title":"2nd"}]})",
       "Not Found", "x", 404},
      {"status missing", 400, R"({"errors":[{"title":"Bad","detail":"y"}]})", "Bad", "y", 0},
      {"service status wins over HTTP status", 401, R"({"errors":[{"title":"T","detail":"D","status":499}]})", "T",
       "D", 499},
      {"empty errors list", 404, R"({"errors":[]})", "Empty error response",
       "[GET /appliances/{guid}][404] getAppliancesGuidNotFound  &{Errors:[]}", -1},
      {"null first error", 403, R"({"errors":[null]})", "Empty error response",
       "[GET /appliances/{guid}][403] getAppliancesGuidForbidden  &{Errors:[<nil>]}", -1},
      {"undocumented status", 500, R"({"errors":[{"title":"ignored"}]})", "Unhandled error",
       "unknown error (status 500): &{Code:500 Message: ContentType:application/vnd.api+json} ",
       -1},
      {"undecodable body", 404, R"({"errors":"nope"})", "Unhandled error", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("GET", kPath, c.status, c.body);
    auto r = NewService().Lookup(kId);
    ASSERT_FALSE(r.ok());
    // An empty detail in the table means the text is not pinned down: for the undecodable body it
    // is enough that some detail is present.
    if (c.detail.empty()) {
      EXPECT_EQ(r.err->Title, c.title);
      EXPECT_EQ(r.err->Status, c.code);
      EXPECT_FALSE(r.err->Detail.empty());
    } else {
      ExpectError(r.err, c.title, c.detail, c.code);
    }
  }
  // Here no HTTP answer exists at all. The client's message becomes the detail unchanged, and
  // Text() joins status, title and detail into one line.
  stub->Register(MatchRequest("GET", kPath), testsupport::ReplyError("connection refused"));
  auto refused = NewService().Lookup(kId);
  ExpectError(refused.err, "Unhandled error", "connection refused", -1);
  EXPECT_EQ(refused.err->Text(), "Request Error [-1] Unhandled error: connection refused");
}

// Lookup needs data, then data.attributes, then a parsable id. The last case carries an empty
// attributes object so that it passes the second check and fails on the id. These errors have
// status 0, not the -1 of unhandled ones.
TEST_F(ServiceTest, SuccessAnswersWithoutWhatTheOperationReads) {
  struct Case {
    std::string name, body, title, detail;
    std::int64_t status;
  } cases[] = {
      {"empty body", "", "Incomplete response", "The service's answer has no \"data\" object.", 0},
      {"no attributes", R"({"data":{"id":"6ba7b810-9dad-41d1-80b4-00c04fd430c8"}})", "Incomplete response",
       "The service's answer has no \"data.attributes\" object.", 0},
      {"id no UUID", R"({"data":{"id":"nope","attributes":{}}})", "Unable to parse response appliance UUID.",
       "Unable to parse appliance UUID, received 'nope'", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("GET", kPath, 200, c.body);
    ExpectError(NewService().Lookup(kId).err, c.title, c.detail, c.status);
  }
  // Register reports an unparsable id differently from Lookup: as an unhandled error with status
  // -1.
  Answer("POST", "/alpha/appliances", 201, R"({"data":{"id":"","attributes":{}}})");
  ExpectError(NewService().Register(kId).err, "Unhandled error",
              "Unable to parse the appliance UUID found in the response. Received: ''", -1);

  // This id ends in C9 where the requested one ends in c8, so the result shows which of the two is
  // returned. Its upper case also shows that String() prints lower case.
  Answer("GET", kPath, 200, R"({"data":{"id":"6BA7B810-9DAD-41D1-80B4-00C04FD430C9","attributes":{"auth_token":"t",)"
                            R"("status":"enabled","created":"c"}}})");
  auto looked_up = NewService().Lookup(kId);
  ASSERT_TRUE(looked_up.ok());
  EXPECT_EQ(looked_up.value.ID.String(), "6ba7b810-9dad-41d1-80b4-00c04fd430c9");  // the answer's, not ours
  EXPECT_EQ(looked_up.value.AuthToken, "");                                          // never from a lookup
}

TEST_F(ServiceTest, ListsWithNullOrBrokenEntries) {
  Answer("GET", kPath + "/passphrases", 200, R"({"data":[{"id":"a"},null]})");
  // Entries are counted from 0, so the null in second place is entry 1. One null fails the whole
  // call, even though the entry before it is good.
  ExpectError(NewService().LookupPassphrases(kId).err, "Incomplete response",
              "The service's answer has no entry 1 in its \"data\" list (null).", 0);

  // An empty body is an empty list here, whereas Lookup treats it as an incomplete response.
  Answer("GET", kPath + "/passphrases", 200, "");
  auto none = NewService().LookupPassphrases(kId);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value.empty());

  // The first entry is valid and the second is not, which shows that every entry's appliance_guid
  // is parsed and that no partial list comes back.
  Answer("GET", kPath + "/acl", 200,
         R"({"data":[{"id":"ip_acl","attributes":{"appliance_guid":"6ba7b810-9dad-41d1-80b4-00c04fd430c8"}},)"
         R"({"id":"x","attributes":{"appliance_guid":"bogus"}}]})");
  ExpectError(NewService().LookupAcl(kId).err, "Unable to parse response appliance UUID.",
              "Unable to parse appliance ID 'bogus'", 0);

  // A list entry without attributes is read as having an empty appliance_guid, so it fails in
  // parsing. The single-object answer below reports the missing attributes instead.
  Answer("GET", kPath + "/acl", 200, R"({"data":[{"id":"ip_acl"}]})");
  ExpectError(NewService().LookupAcl(kId).err, "Unable to parse response appliance UUID.",
              "Unable to parse appliance ID ''", 0);

  Answer("GET", kPath + "/acl/ip", 200, R"({"data":{"id":"ip_acl"}})");
  ExpectError(NewService().LookupNetworkAcl(kId).err, "Incomplete response",
              "The service's answer has no \"data.attributes\" object.", 0);
}

TEST_F(ServiceTest, DeregisterSucceedsOnAnyBody) {
  for (const char* body : {"", "[1,2]", R"({"anything":true})", "not json at all"}) {
    Answer("DELETE", kPath, 200, body);
    auto err = NewService().Deregister(kId);
    // The conversion to std::string makes this compare text; two const char pointers would compare
    // addresses.
    if (std::string(body) == "not json at all") {
      EXPECT_TRUE(err.has_value());  // an undecodable body is a failure, not silence
    } else {
      // The streamed message is evaluated only when the expectation fails, so err is dereferenced
      // only when it holds an error.
      EXPECT_FALSE(err.has_value()) << body << ": " << err->Text();
    }
  }
}

// Inserts guid into the JSON as it stands, without escaping, so it must not contain quotes or
// backslashes. The entry has no occurrence field, which is why Occurance is expected to be empty.
std::string Entry(const std::string& guid) {
  return R"({"id":"e","attributes":{"appliance_guid":")" + guid + R"(","name":"n"}})";
}

TEST_F(ServiceTest, AuditLogPagesAndHydration) {
  // Braces and upper case are accepted on input; the parsed UUID prints as plain lower case.
  const std::string good = Entry("{6BA7B810-9DAD-41D1-80B4-00C04FD430C8}");
  Answer("GET", kPath + "/audit-log", 200,
         "{\"data\":[" + good + "," + good + "],\"meta\":{\"count\":2,\"current_page\":1,\"total_pages\":1,"
         "\"first_page\":1,\"last_page\":1,\"per_page\":25}}");
  auto page = NewService().LookupAuditLog(kId, 1, 25, "", "");
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page.value.Entries.size(), 2u);
  EXPECT_EQ(page.value.Entries[0].ApplianceGuid.String(), "6ba7b810-9dad-41d1-80b4-00c04fd430c8");
  EXPECT_EQ(page.value.Entries[0].Name, "n");
  EXPECT_EQ(page.value.Entries[0].Occurance, "");
  EXPECT_EQ(page.value.Pagination.PerPage, 25);
  EXPECT_EQ(page.value.Pagination.LastPage, 1);

  // The bad entry sits third of four, between good ones: a single failure discards the page
  // instead of skipping the entry.
  const std::string bad = Entry("");
  Answer("GET", kPath + "/audit-log", 200, "{\"data\":[" + good + "," + good + "," + bad + "," + good + "]}");
  ExpectError(NewService().LookupAuditLog(kId, 2, 25, "", "").err, "Unable to hydrate audit log entry",
              "Unable to parse appliance UUID ''.", -1);

  // A null entry gives the same error as an empty appliance_guid, unlike the passphrase list,
  // which names the null entry.
  Answer("GET", kPath + "/audit-log", 200, "{\"data\":[null]}");
  ExpectError(NewService().LookupAuditLog(kId, 1, 25, "", "").err, "Unable to hydrate audit log entry",
              "Unable to parse appliance UUID ''.", -1);

  Answer("GET", kPath + "/audit-log", 200, "{\"data\":[]}");  // no meta: counters of 0 end the listing
  auto bare = NewService().LookupAuditLog(kId, 1, 25, "", "");
  ASSERT_TRUE(bare.ok());
  // Page 1 was requested, yet CurrentPage is 0: the counters come from the answer's meta object
  // and are not filled in from the arguments.
  EXPECT_EQ(bare.value.Pagination.CurrentPage, 0);
  EXPECT_EQ(bare.value.Pagination.LastPage, 0);
}

// Whether the API's table of operations has this endpoint.
bool IsApiEndpoint(const quorsvc::Endpoint& endpoint) {
  struct Row {
    const char* method;
    const char* path;
  };
  static constexpr Row kApi[] = {
#define QUORSVC_OPERATION(OPERATION, METHOD, PATH, AUTH, SUCCESS) {METHOD, PATH},
#include "quorsvc/client/operations/operations.def"
  };
  for (const Row& row : kApi)
    if (endpoint.method == row.method && endpoint.path == row.path) return true;
  return false;
}

// Every request of the Service names an endpoint the API has, and only the
// registration creates the appliance it names.
TEST(ServiceRoutes, EachRequestIsAnEndpointOfTheApi) {
  using quorsvc::Request;
  for (const Request request :
       {Request::kRegister, Request::kDeregister, Request::kLookup, Request::kSetStatus, Request::kResetAuthToken,
        Request::kLookupPassphrases, Request::kGeneratePassphrase, Request::kLookupPassphrase, Request::kLookupAcl,
        Request::kToggleAcl, Request::kLookupNetworkAcl, Request::kUpdateNetworkAcl, Request::kLookupAuditLog}) {
    const quorsvc::Endpoint e = quorsvc::EndpointOf(request);
    EXPECT_TRUE(IsApiEndpoint(e)) << e.method << " " << e.path;
    EXPECT_EQ(quorsvc::CreatesAppliance(request), request == Request::kRegister) << e.method << " " << e.path;
  }
  EXPECT_FALSE(IsApiEndpoint({"GET", "/nowhere"}));
}

}  // namespace
