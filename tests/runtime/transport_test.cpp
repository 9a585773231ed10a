// Submission end to end: operations through the curl client to the scripted
// loopback HTTPS server.
#include <gtest/gtest.h>

#include "runtime/transport.h"
#include "tests/runtime/fakes.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/stub_client.h"

namespace {

using runtime_test::AsAnswer;
using runtime_test::Operation;
using runtime_test::Params;
using runtime_test::Reader;
using runtime_test::TextDocument;
using testsupport::LoopbackServer;

// Each test submits an operation to a runtime and checks two sides: the value or error that Submit
// returns, and the requests that the far end recorded. Loopback tests script their answers with
// Expect and Respond before submitting, then read Requests or Connections. Where no network is
// needed, a StubClient stands in for the curl client, and its request list shows what was sent or
// that nothing was. A Params object holds the callback that fills the request, while the Reader
// passed to Operation handles the answer; both are locals that stay alive across the Submit calls
// using them.
constexpr const char* kUUID = "6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d";
constexpr const char* kJsonApi = "application/vnd.api+json";

// The curl client is given this server's own CA file, so a runtime built here belongs to one
// server. The base path is handed on untouched, which lets the cases check how the runtime joins
// "alpha/" or an empty path.
std::shared_ptr<runtime::Runtime> TransportFor(const LoopbackServer& server, std::string base_path) {
  auto rt = runtime::NewRuntime(server.host(), std::move(base_path), {"https"},
                         runtime::NewCurlClient(runtime::TrustOptions{server.ca_file(), ""}));
  rt->RegisterJSON(kJsonApi);
  return rt;
}

// One row holds the inputs of a submission and the request the server must have recorded. In the
// optional fields nullopt means the header must be absent, which differs from a header that is
// present but empty.
struct ShapeCase {
  std::string name;
  std::string base_path;
  std::string method;
  std::string pattern;
  std::function<support::Error(runtime::ClientRequest&)> write;
  std::shared_ptr<runtime::AuthInfoWriter> auth;
  std::string want_path;
  std::string want_query;
  std::optional<std::string> want_content_type;
  std::optional<std::string> want_token;
  std::string want_body;
};

// The id is captured by value, so the callback stays valid after this function returns. The
// setter's error becomes the callback's result.
std::function<support::Error(runtime::ClientRequest&)> Guid(std::string id = kUUID) {
  return [id](runtime::ClientRequest& r) { return r.SetPathParam("guid", id); };
}

TEST(Transport, SendsTheRequestTheOperationDescribes) {
  const auto token = runtime::APIKeyAuth("X-Auth-Token", "header", "t0k-en");
  const std::string guid = kUUID;
  const std::vector<ShapeCase> cases = {
      {"path under the base path", "/alpha", "GET", "/appliances/{guid}", Guid(), token,
       "/alpha/appliances/" + guid, "", std::nullopt, "t0k-en", ""},
      {"empty base path is the root", "", "DELETE", "/appliances/{guid}", Guid(), token,
       "/appliances/" + guid, "", std::nullopt, "t0k-en", ""},
      {"base path without leading slash, with trailing slash", "alpha/", "GET", "/appliances", nullptr, nullptr,
       "/alpha/appliances", "", std::nullopt, std::nullopt, ""},
      {"query keys sorted, values form-encoded", "/alpha", "GET", "/appliances/{guid}/audit-log",
       [](runtime::ClientRequest& r) {
         // The keys are set as start, size, page, end, so the expected order end, page, size,
         // start can only come from sorting. In the values a space turns into "+", and the "+" of
         // "+01:00" must therefore become %2B, or it would be read back as a space.
         r.SetQueryParam("start", {"2024-01-01 00:00:00"});
         r.SetPathParam("guid", kUUID);
         r.SetQueryParam("size", {"25"});
         r.SetQueryParam("page", {"3"});
         return r.SetQueryParam("end", {"2024-02-01T00:00:00+01:00"});
       },
       token, "/alpha/appliances/" + guid + "/audit-log",
       "end=2024-02-01T00%3A00%3A00%2B01%3A00&page=3&size=25&start=2024-01-01+00%3A00%3A00", std::nullopt,
       "t0k-en", ""},
      {"body written as JSON with its media type", "/alpha", "POST", "/appliances",
       [](runtime::ClientRequest& r) {
         // The callback supplies only the document and no media type. The rows without a body
         // expect no Content-Type at all, so the header has to depend on there being a body.
         return r.SetBodyParam(std::make_shared<TextDocument>(R"({"data":{"id":"x","type":"appliance"}})"));
       },
       nullptr, "/alpha/appliances", "", kJsonApi, std::nullopt, R"({"data":{"id":"x","type":"appliance"}})"},
      {"a passphrase ID stays one segment", "/alpha", "GET", "/appliances/{guid}/passphrases/{id}",
       [](runtime::ClientRequest& r) {
         r.SetPathParam("guid", kUUID);
         // Path escaping differs from query escaping: the space becomes %20 rather than "+", "/"
         // becomes %2F, "?" %3F, "#" %23 and "%" %25, while the dots stay. An unescaped slash
         // would add a segment, and an unescaped "?" would start the query.
         return r.SetPathParam("id", "a/b?c#d%e f..");
       },
       token, "/alpha/appliances/" + guid + "/passphrases/a%2Fb%3Fc%23d%25e%20f..", "", std::nullopt, "t0k-en",
       ""},
      {"a dot-dot passphrase ID is not resolved", "/alpha", "GET", "/appliances/{guid}/passphrases/{id}",
       [](runtime::ClientRequest& r) {
         r.SetPathParam("guid", kUUID);
         // Dots need no escaping, so the segment travels as "..". A client that removed dot
         // segments would ask for /alpha/appliances/{guid}/ instead, which is a different
         // resource; the path must arrive unresolved.
         return r.SetPathParam("id", "..");
       },
       token, "/alpha/appliances/" + guid + "/passphrases/..", "", std::nullopt, "t0k-en", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row keeps the recorded requests apart, so the count of exactly one
    // below refers to this row alone.
    LoopbackServer server;
    server.Expect(c.method, c.want_path).Respond(200, {{"Content-Type", kJsonApi}}, R"({"ok":true})");
    auto rt = TransportFor(server, c.base_path);
    Params params(c.write);
    Reader reader;
    auto op = Operation(c.method, c.pattern, &params, reader);
    // Authentication is set apart from the parameters. Rows with a null writer expect X-Auth-Token
    // to be missing.
    op.AuthInfo = c.auth;
    runtime_test::ExpectOutcome(rt->Submit(op), "", R"({"ok":true})");

    const auto requests = server.Requests();
    // This has to be an ASSERT, since the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1u);
    const auto& req = requests[0];
    EXPECT_EQ(req.path, c.want_path);
    EXPECT_EQ(req.query, c.want_query);
    EXPECT_EQ(req.Header("Accept"), "application/json");
    EXPECT_EQ(req.Header("Content-Type"), c.want_content_type);
    EXPECT_EQ(req.Header("X-Auth-Token"), c.want_token);
    EXPECT_EQ(req.body, c.want_body);
  }
}

struct MediaCase {
  std::string content_type;
  std::string body;
  std::string want_error;    // empty: success
  std::string want_payload;  // what the document received
};

// The error text tells which stage refused the answer. The header is parsed first, so
// "application/json/extra" fails there; "text/html" parses but finds no consumer; "text/plain"
// finds one that cannot fill a JSON document. Lookup ignores letter case and parameters, and an
// empty text body counts as success.
TEST(Transport, PicksTheBodyReaderByMediaType) {
  const std::vector<MediaCase> cases = {
      {"application/vnd.api+json; charset=utf-8", R"({"a":1})", "", R"({"a":1})"},
      {"APPLICATION/JSON", R"([1])", "", "[1]"},
      {"text/html; charset=utf-8", "<html></html>", R"(no consumer: "text/html; charset=utf-8")", ""},
      {"application/json/extra", "{}", "parse content type: unexpected content after media subtype", ""},
      {"; charset=utf-8", "{}", "parse content type: no media type", ""},
      {"application/json; charset", "{}", "parse content type: invalid media parameter", ""},
      {"text/plain", "", "", ""},
      {"text/plain", "plain words", "cannot read a text/plain body into a JSON document", ""},
      {"application/octet-stream", "\x01\x02", "cannot read a application/octet-stream body into a JSON document",
       ""},
  };
  for (const auto& c : cases) {
    // The body is part of the trace because two rows share the type text/plain.
    SCOPED_TRACE(c.content_type + " / " + c.body);
    LoopbackServer server;
    server.Expect("GET", "/appliances").Respond(200, {{"Content-Type", c.content_type}}, c.body);
    auto rt = TransportFor(server, "");
    Reader reader;
    runtime_test::ExpectOutcome(rt->Submit(Operation("GET", "/appliances", nullptr, reader)), c.want_error,
                                c.want_payload);
  }
}

TEST(Transport, TypedErrorsAndUndocumentedStatuses) {
  LoopbackServer server;
  server.Expect("GET", "/appliances/x").Respond(404, {{"Content-Type", kJsonApi}}, R"({"errors":[]})");
  server.Expect("GET", "/appliances/y").Respond(502, {{"Content-Type", "application/json"}}, "secret body");
  // With the base path "/" the request must still go to /appliances/x, without a doubled slash.
  auto rt = TransportFor(server, "/");
  Reader reader;
  // One operation serves both submissions. It holds only a pointer to its Params, which is
  // switched before each Submit, so the object pointed to must outlive that call.
  auto op = Operation("GET", "/appliances/{guid}", nullptr, reader);
  op.AuthInfo = runtime::APIKeyAuth("X-Auth-Token", "header", "t0k-en");

  Params not_found(Guid("x"));
  op.Params = &not_found;
  auto got = rt->Submit(op);
  ASSERT_FALSE(got.ok());
  // A 404 yields the typed answer, with the document's text in its message; the 502 below yields a
  // general APIError instead.
  ASSERT_NE(AsAnswer(got.err), nullptr);
  EXPECT_EQ(got.err->Error(), R"([404] answer {"errors":[]})");

  Params bad_gateway(Guid("y"));
  op.Params = &bad_gateway;
  got = rt->Submit(op);
  ASSERT_FALSE(got.ok());
  const auto api = support::As<runtime::APIError>(got.err);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->Code(), 502);
  EXPECT_EQ(api->Response().Body(), "secret body");
  // The full comparison matters here: the message gives status and content type but not the body,
  // which remains available through Response().
  EXPECT_EQ(got.err->Error(), "unknown error (status 502): &{Code:502 Message:Bad Gateway ContentType:application/json} ");
}

TEST(Transport, WriterAndProducerFailuresStopBeforeSending) {
  auto stub = std::make_shared<testsupport::StubClient>();  // no stubs: any request fails Verify
  auto rt = runtime::NewRuntime("example.invalid", "/", {"https"}, stub);
  Reader reader;

  // The callback's error must come back unchanged, with no text added around it.
  Params failing([](runtime::ClientRequest&) { return support::NewError("bad parameter"); });
  auto got = rt->Submit(Operation("GET", "/appliances", &failing, reader));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.err->Error(), "bad parameter");

  Params with_body([](runtime::ClientRequest& r) { return r.SetBodyParam(std::make_shared<TextDocument>("{}")); });
  auto op = Operation("POST", "/appliances", &with_body, reader);
  // The callback succeeds in this case. Submission fails afterwards, because no producer is
  // registered for the media type that the body would be written in.
  op.ConsumesMediaTypes = {"application/x-unknown"};
  got = rt->Submit(op);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.err->Error(), R"(no producer: "application/x-unknown")");

  // A header value with a line break would smuggle in a header of its own.
  auto injected = Operation("GET", "/appliances", nullptr, reader);
  injected.AuthInfo = runtime::APIKeyAuth("X-Auth-Token", "header", "t0k\r\nX-Admin: yes");
  got = rt->Submit(injected);
  ASSERT_FALSE(got.ok());
  // The message names the header and leaves out its value, so the token does not end up in error
  // output.
  EXPECT_EQ(got.err->Error(), "invalid value for header X-Auth-Token");
  // Checked once at the end, this covers all three failed submissions.
  EXPECT_TRUE(stub->Requests().empty());
}

TEST(Transport, AnOperationsOwnClientReplacesTheTransportsClient) {
  // No answer is registered on the runtime's client, so the submission can only succeed through
  // the operation's own one.
  auto unused = std::make_shared<testsupport::StubClient>();
  auto rt = runtime::NewRuntime("quorvex.example", "/alpha", {"https"}, unused);
  auto own = std::make_shared<testsupport::StubClient>();
  own->Register(testsupport::MatchRequest("GET", "/alpha/appliances"),
                testsupport::Reply(200, {{"Content-Type", "application/json"}}, "{}"));
  Reader reader;
  auto op = Operation("GET", "/appliances", nullptr, reader);
  op.Client = own;
  auto got = rt->Submit(op);
  ASSERT_TRUE(got.ok()) << got.err->Error();
  ASSERT_EQ(own->Requests().size(), 1u);
  // Scheme, host and base path still come from the runtime; the operation replaces just the
  // client. Its timeout is left unset, hence the default.
  EXPECT_EQ(own->Requests()[0].url, "https://quorvex.example/alpha/appliances");
  EXPECT_EQ(own->Requests()[0].timeout, runtime::kDefaultTimeout);
}

TEST(Transport, ConsecutiveRequestsShareOneConnection) {
  LoopbackServer server;
  server.Expect("GET", "/alpha/appliances").Respond(200, {{"Content-Type", kJsonApi}}, "{}");
  server.Expect("GET", "/alpha/appliances").Respond(200, {{"Content-Type", kJsonApi}}, "{}");
  auto rt = TransportFor(server, "/alpha");
  Reader reader;
  // Each pass builds a new operation while the runtime stays the same, so a shared connection must
  // be kept by the runtime's client between submissions.
  for (int i = 0; i < 2; ++i) {
    auto got = rt->Submit(Operation("GET", "/appliances", nullptr, reader));
    ASSERT_TRUE(got.ok()) << got.err->Error();
  }
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Connections(), 1u);
}

}  // namespace
