// The curl client against real sockets: time limits, cancellation, trust,
// size limits, redirects and the exact bytes it sends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <atomic>
#include <thread>

#include "runtime/retry.h"
#include "runtime/transport.h"
#include "support/url.h"
#include "tests/runtime/fakes.h"
#include "tests/testsupport/background_process.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/raw_tls_server.h"

namespace {

using namespace std::chrono_literals;
using runtime_test::Operation;
using runtime_test::Params;
using runtime_test::Reader;
using testsupport::LoopbackServer;
using testsupport::RawTlsServer;

// The host argument carries the port too, since the URL is plain concatenation. No context is set,
// so the 10 s time-out is the limit; tests that need another method, body, limit or context
// overwrite the field on the returned request.
runtime::HttpRequest Get(const std::string& host, const std::string& path) {
  runtime::HttpRequest request;
  request.url = "https://" + host + path;
  request.headers = {{"Accept", "application/json"}};
  request.timeout = 10s;
  return request;
}

// Gives a client whose trust is set to one CA file, with no shared session cache and no abort
// flag. Tests pass a small max_body so that they can cross the limit without moving megabytes.
std::shared_ptr<runtime::HTTPClient> Trusting(const std::string& ca_file, std::size_t max_body = runtime::kMaxResponseBody) {
  return runtime::NewCurlClient(runtime::CurlOptions{.trust = {ca_file, ""}, .max_body = max_body, .sessions = nullptr, .abort = nullptr});
}

// The time-out of the parameters bounds a request without a context; a
// context replaces it entirely.
TEST(CurlClient, TimeLimits) {
  struct Case {
    std::string name;
    std::chrono::milliseconds stall;
    runtime::Duration params_timeout;
    // A factory, not a ready context: a 300 ms deadline built with the table would already be
    // running while earlier cases and the server start-up take their time.
    std::function<std::shared_ptr<runtime::RequestContext>()> context;
    std::string want_error;  // a part of it; empty: success
  };
  // The numbers are chosen so that one limit alone can explain each result. In the third case the
  // 600 ms stall exceeds the 100 ms time-out, so success is possible only if the context displaced
  // that time-out.
  const std::vector<Case> cases = {
      {"time-out ends a stalled answer", 10s, 300ms, nullptr, "timed out"},
      {"a deadline ends a stalled answer", 10s, 30s, [] { return runtime::RequestContext::WithTimeout(300ms); },
       "context deadline exceeded"},
      {"a context without deadline outlasts the time-out", 600ms, 100ms, [] { return runtime::RequestContext::Background(); },
       ""},
      {"an expired context sends nothing", 0ms, 30s, [] { return runtime::RequestContext::WithTimeout(-1ms); },
       "context deadline exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    // The expired case has a stall of 0 and gets no script, because its request must not arrive at
    // all.
    if (c.stall.count() > 0) {
      server.Expect("GET", "/slow").Stall(c.stall).Respond(200, {{"Content-Type", "application/json"}}, "{}");
    }
    auto rt = runtime::NewRuntime(server.host(), "", {"https"}, Trusting(server.ca_file()));
    // The operation gets this object by address, so it has to stay alive until Submit returns.
    Params params([&](runtime::ClientRequest& r) { return r.SetTimeout(c.params_timeout); });
    Reader reader;
    auto op = Operation("GET", "/slow", &params, reader);
    // Created right before Submit so that the deadline measures the request and not the set-up.
    // Where the case has no factory, the operation keeps the context it was built with and the
    // time-out of the parameters applies.
    if (c.context) op.Context = c.context();
    auto got = rt->Submit(op);
    if (c.want_error.empty()) {
      EXPECT_TRUE(got.ok()) << got.err->Error();
    } else {
      ASSERT_FALSE(got.ok());
      // A stalled answer would succeed after 10 s: only the limit gives this error.
      EXPECT_NE(got.err->Error().find(c.want_error), std::string::npos) << got.err->Error();
    }
  }
}

TEST(CurlClient, CancelFromAnotherThreadEndsTheRequest) {
  LoopbackServer server;
  server.Expect("GET", "/slow").Stall(10s).Respond(200);
  auto client = Trusting(server.ca_file());
  auto request = Get(server.host(), "/slow");
  request.context = runtime::RequestContext::Background();
  // The thread copies the shared pointer, so the context lives as long as either side needs it.
  // The 200 ms pause lets the request get under way before Cancel is called.
  std::thread canceller([ctx = request.context] {
    std::this_thread::sleep_for(200ms);
    ctx->Cancel();
  });
  auto got = client->Do(request);
  // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole process.
  canceller.join();
  // The answer would come after 10 s and succeed: the error shows the cancel ended it.
  ASSERT_FALSE(got.ok());
  // The whole text is compared: method, URL, then the cause. A cancelled context reads "context
  // canceled", whereas an expired one reads "context deadline exceeded".
  EXPECT_EQ(got.err->Error(), "GET https://" + server.host() + "/slow: context canceled");
}

TEST(CurlClient, ConnectionRefused) {
  // A port that was just free and has nobody listening.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Reads back the port the kernel chose; addr held 0 until here.
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  // The socket was bound but never put into listening state, and closing it releases the port
  // before the client tries it.
  close(fd);
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  auto got = runtime::NewCurlClient()->Do(Get(host, "/alpha/appliances?page=1"));
  ASSERT_FALSE(got.ok());
  const std::string text = got.err->Error();
  EXPECT_TRUE(text.starts_with("GET https://" + host + "/alpha/appliances: ")) << text;
  // The first letter is left out so that both "Connect" and "connect" match, whichever way the
  // message spells it.
  EXPECT_NE(text.find("onnect"), std::string::npos) << text;
  // The query was part of the requested URL but must stay out of the error text, which stops at
  // the path.
  EXPECT_EQ(text.find("page=1"), std::string::npos) << text;
}

TEST(CurlClient, TrustsExactlyTheConfiguredAuthority) {
  LoopbackServer server;
  // A second, independent authority: its CA file is well-formed and readable, but it did not sign
  // the server's certificate.
  const testsupport::TestPki stranger;
  struct Case {
    std::string name;
    runtime::TrustOptions trust;
    bool want_ok;
  };
  const std::vector<Case> cases = {
      {"the server's CA file", {server.ca_file(), ""}, true},
      {"the server's CA in a hashed directory", {"", server.pki().ca_dir()}, true},
      {"another CA", {stranger.ca_file(), ""}, false},
      {"the system's store", {}, false},
      {"a CA file that does not exist", {"/nonexistent/ca.pem", ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripted for the two succeeding cases only, which is why the final count of requests is 2
    // although five clients tried the same server.
    if (c.want_ok) server.Expect("GET", "/ping").Respond(204);
    // A new client for each case, so no connection or trust setting carries over from the case
    // before.
    auto got = runtime::NewCurlClient(c.trust)->Do(Get(server.host(), "/ping"));
    if (c.want_ok) {
      ASSERT_TRUE(got.ok()) << got.err->Error();
      EXPECT_EQ(got.value.status_code, 204);
    } else {
      ASSERT_FALSE(got.ok());
      // A trust failure is reported with the same "method URL: cause" prefix as a network failure;
      // the cause itself is left open here because it differs between the cases.
      EXPECT_TRUE(got.err->Error().starts_with("GET https://" + server.host() + "/ping: ")) << got.err->Error();
    }
  }
  // Failed handshakes never reached the request handler.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(CurlClient, TrustsTheSystemStoreFoundOrSendsNothing) {
  LoopbackServer server;
  struct Case {
    std::string name;
    // The first value is the path and the second says whether it is a folder. The third case names
    // a bundle that does not exist and still succeeds, so the certificates must come from the
    // folder.
    runtime::SystemStore store;
    bool want_ok;
  };
  const std::vector<Case> cases = {
      {"a bundle", {server.ca_file(), false, ""}, true},
      {"a hashed folder", {server.pki().ca_dir(), true, ""}, true},
      {"a bundle read through its hashed folder", {server.pki().ca_dir(), true, "/nonexistent/bundle.crt"}, true},
      {"none", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.want_ok) server.Expect("GET", "/ping").Respond(204);
    // Only the system part is filled in. With the CA file and directory left empty, the result
    // depends on the store alone.
    runtime::TrustOptions trust;
    trust.system = c.store;
    auto got = runtime::NewCurlClient(trust)->Do(Get(server.host(), "/ping"));
    if (c.want_ok) {
      ASSERT_TRUE(got.ok()) << got.err->Error();
      continue;
    }
    ASSERT_FALSE(got.ok());
    const std::string text = got.err->Error();
    // With no store found, the message has to list every location that is searched, so that a user
    // can see where a bundle would be picked up.
    for (const auto& at : runtime::SystemStoreLocations()) EXPECT_NE(text.find(at.path), std::string::npos) << text;
    EXPECT_NE(text.find("no CA certificates"), std::string::npos) << text;
  }
  // Nothing was even connected to for the last case.
  EXPECT_EQ(server.Connections(), 3u);
  // SSL_CERT_FILE wins over the store, even over none.
  server.Expect("GET", "/ping").Respond(204);
  // The file is handed over directly in the options; the environment of the test process is not
  // changed. The empty store set next would make the request fail if it were consulted first.
  runtime::TrustOptions env{server.ca_file(), ""};
  env.system = runtime::SystemStore{};
  auto got = runtime::NewCurlClient(env)->Do(Get(server.host(), "/ping"));
  EXPECT_TRUE(got.ok()) << got.err->Error();
}

TEST(CurlClient, HostNameMustMatchTheCertificate) {
  LoopbackServer server;  // certificate for 127.0.0.1 and localhost only
  auto got = Trusting(server.ca_file())->Do(Get("127.0.0.2:" + std::to_string(server.port()), "/ping"));
  EXPECT_FALSE(got.ok());
}

// Only the subjectAltName entries prove the host, an IP address or a DNS
// name; a common name never does, and a connection that fails the check
// carries not one byte of the request.
TEST(CurlClient, OnlySubjectAltNamesProveTheHost) {
  struct Case {
    std::string name;
    testsupport::TestPki::Shape shape;
    std::string host;
    std::string want_error;  // a part of it; empty: success
  };
  // The full message for a certificate without any subjectAltName. Certificates that have entries,
  // but not a fitting one, fail with a different text, so the table also tells the two checks
  // apart.
  const std::string no_san = "does not name 127.0.0.1 in its subjectAltName entries (a common name is not accepted)";
  const std::vector<Case> cases = {
      {"the address as IP entry", {.common_name = "127.0.0.1", .names = "IP:127.0.0.1"}, "127.0.0.1", ""},
      {"the name as DNS entry", {.common_name = "other.example", .names = "DNS:localhost"}, "localhost", ""},
      {"a wildcard never covers an address", {.common_name = "127.0.0.1", .names = "DNS:*.0.0.1"}, "127.0.0.1",
       "no alternative certificate subject name matches"},
      {"the address only as common name", {.common_name = "127.0.0.1", .names = ""}, "127.0.0.1", no_san},
      {"the name only as common name", {.common_name = "localhost", .names = ""}, "localhost",
       "does not name localhost in its subjectAltName entries"},
      {"the address only as a DNS entry", {.common_name = "127.0.0.1", .names = "DNS:127.0.0.1"}, "127.0.0.1",
       "no alternative certificate subject name matches"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw server keeps the bytes it received, which lets the test tell a connection that
    // carried a request from one that ended before any was sent.
    RawTlsServer server("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n",
                        std::make_shared<const testsupport::TestPki>(c.shape));
    // Connects by the name or address under test, since that is what the certificate is compared
    // with. The CA is trusted in every case, so only the naming can cause a failure.
    auto got = Trusting(server.ca_file())->Do(Get(c.host + ":" + std::to_string(server.port()), "/ping"));
    if (c.want_error.empty()) {
      ASSERT_TRUE(got.ok()) << got.err->Error();
      EXPECT_EQ(got.value.status_code, 204);
      ASSERT_EQ(server.Requests().size(), 1u);
      EXPECT_TRUE(server.Requests()[0].starts_with("GET /ping HTTP/1.1\r\n"));
      continue;
    }
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.err->Error().find(c.want_error), std::string::npos) << got.err->Error();
    // A rejected connection may be recorded as an empty entry or not at all; the loop accepts both
    // and fails on a single request byte.
    for (const std::string& request : server.Requests()) EXPECT_EQ(request, "") << "sent over an unproven connection";
  }
}

TEST(CurlClient, BodiesBeyondTheLimitAreRefused) {
  // 65536 bytes, which the messages print as "64 KiB".
  constexpr std::size_t kLimit = 64 * 1024;
  struct Case {
    std::string name;
    // Completes the expectation it is given with the answer for this case, so one loop can drive
    // streamed, oversized and truncated bodies.
    std::function<void(testsupport::Expectation&)> script;
    std::string want_error;
  };
  // Both ways of finding an excess are covered: the chunked body declares no length and must be
  // counted as it arrives, while a declared 65537 can be refused from the header. The body of 1000
  // bytes cut after 10 is below the limit, so it has to fail as a broken transfer instead.
  const std::vector<Case> cases = {
      {"endless chunked body", [](auto& e) { e.Respond(200).StreamEndlessChunked(); },
       "response body exceeds the 64 KiB limit"},
      {"endless body claiming a huge length", [](auto& e) { e.Respond(200).StreamEndlessWithLength(1ull << 40); },
       "response body exceeds the 64 KiB limit"},
      {"a length just over the limit", [](auto& e) { e.Respond(200).StreamEndlessWithLength(kLimit + 1); },
       "response body exceeds the 64 KiB limit"},
      {"a length promising more than is sent",
       [](auto& e) { e.Respond(200, {}, std::string(1000, 'x')).HangUpAfter(10); }, "transfer closed"},
      // Refused on the header alone: the server never sends more than 10 bytes.
      {"a length over the limit, then far less",
       [](auto& e) { e.Respond(200, {}, std::string(kLimit + 1, 'x')).HangUpAfter(10); },
       "response body exceeds the 64 KiB limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    c.script(server.Expect("GET", "/big"));
    auto got = Trusting(server.ca_file(), kLimit)->Do(Get(server.host(), "/big"));
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.err->Error().find(c.want_error), std::string::npos) << got.err->Error();
  }

  // Exactly at the limit is still fine.
  LoopbackServer server;
  server.Expect("GET", "/big").Respond(200, {}, std::string(kLimit, 'y'));
  auto got = Trusting(server.ca_file(), kLimit)->Do(Get(server.host(), "/big"));
  ASSERT_TRUE(got.ok()) << got.err->Error();
  // The limit is inclusive: 65536 bytes pass and 65537 are refused.
  EXPECT_EQ(got.value.body.size(), kLimit);
}

// The default limit, without sending 4 MiB: a declared length one byte over
// it is refused before the body is read.
TEST(CurlClient, DefaultLimitIs4MiB) {
  LoopbackServer server;
  // 4 MiB is 4194304 bytes, so the declared length is 4194305.
  server.Expect("GET", "/big").Respond(200).StreamEndlessWithLength(runtime::kMaxResponseBody + 1);
  auto got = Trusting(server.ca_file())->Do(Get(server.host(), "/big"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.err->Error(), "GET https://" + server.host() + "/big: response body exceeds the 4 MiB limit");
}

TEST(CurlClient, RedirectsAreAnswersNotFollowed) {
  LoopbackServer server;
  server.Expect("GET", "/old")
      .Respond(302, {{"Location", "https://" + server.host() + "/new"}, {"Content-Type", "text/html"}}, "moved");
  auto got = Trusting(server.ca_file())->Do(Get(server.host(), "/old"));
  ASSERT_TRUE(got.ok()) << got.err->Error();
  EXPECT_EQ(got.value.status_code, 302);
  EXPECT_EQ(got.value.reason, "Found");
  // The lookup ignores case: the server sent "Location" and the test asks for "location".
  EXPECT_EQ(got.value.Header("location"), "https://" + server.host() + "/new");
  EXPECT_EQ(got.value.body, "moved");
  // One request in all: /new was never fetched, although the redirect points at the same trusted
  // server.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CurlClient, OnlyHttpsIsSpoken) {
  auto request = Get("127.0.0.1:1", "/");
  // Replaces the https URL that Get built. No server is needed: the error must name the
  // unsupported protocol, whereas a client willing to speak http would report a failed connection
  // to port 1.
  request.url = "http://127.0.0.1:1/";
  auto got = runtime::NewCurlClient()->Do(request);
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.err->Error().find("not supported"), std::string::npos) << got.err->Error();
}

// What goes over the wire, byte for byte.
TEST(CurlClient, HeaderBytesOnTheWire) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
  struct Case {
    std::string name;
    std::string method;
    std::shared_ptr<runtime::AuthInfoWriter> auth;
    std::string body;               // set as the body parameter unless empty
    std::vector<std::string> want;  // texts the request holds; "^text": starts with
    // Texts that must not occur anywhere in the request, body included.
    std::vector<std::string> refuse;
  };
  // libcurl drops a header passed as "Name:" with nothing after it, so the empty token needs care
  // to be sent at all. It can also add "Expect: 100-continue" to larger uploads by itself and then
  // wait for the server, which is why the cases with a body refuse "Expect".
  const std::vector<Case> cases = {
      {"an empty token is still sent", "GET", runtime::APIKeyAuth("X-Auth-Token", "header", ""), "",
       {"\r\nX-Auth-Token:\r\n"}, {}},
      {"a token goes out unchanged", "GET", runtime::APIKeyAuth("X-Auth-Token", "header", "a%41 b+c"), "",
       {"\r\nX-Auth-Token: a%41 b+c\r\n"}, {}},
      {"no writer, no token", "GET", nullptr, "", {"\r\nAccept: application/json\r\n"}, {"X-Auth-Token"}},
      {"a POST without body says so", "POST", nullptr, "",
       {"^POST /alpha/appliances HTTP/1.1\r\n", "\r\nContent-Length: 0\r\n"}, {"Content-Type", "Expect"}},
      {"a GET may carry a body", "GET", nullptr, "{}",
       {"^GET /alpha/appliances HTTP/1.1\r\n", "\r\nContent-Type: application/vnd.api+json\r\n",
        "\r\nContent-Length: 2\r\n"},
       {"Expect"}},
      {"a large body goes out without waiting for a go-ahead", "PUT", nullptr, std::string(100000, 'b'),
       {"^PUT /alpha/appliances HTTP/1.1\r\n", "\r\nContent-Length: 100000\r\n"},
       {"Expect"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawTlsServer server(ok);
    auto rt = runtime::NewRuntime(server.host(), "/alpha", {"https"}, Trusting(server.ca_file()));
    // Done before Submit, because the case with the "{}" body expects this exact media type in its
    // Content-Type header.
    rt->RegisterJSON("application/vnd.api+json");
    // Returning null means no error. For an empty body no parameter is set at all, which differs
    // from setting an empty one: the POST case demands that no Content-Type is sent.
    Params params([&](runtime::ClientRequest& r) {
      return c.body.empty() ? nullptr : r.SetBodyParam(std::make_shared<runtime_test::TextDocument>(c.body));
    });
    Reader reader;
    auto op = Operation(c.method, "/appliances", &params, reader);
    op.AuthInfo = c.auth;
    auto got = rt->Submit(op);
    ASSERT_TRUE(got.ok()) << got.err->Error();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Holds the complete request, not just its header lines; the body check below relies on that.
    const std::string& head = requests[0];
    for (const auto& want : c.want) {
      // A leading "^" is cut off and anchors the text to the request line. The other wanted texts
      // begin with a line break, so they match whole header lines and not the tail of some other
      // header.
      const bool found = want.starts_with("^") ? head.starts_with(want.substr(1)) : head.find(want) != std::string::npos;
      // The output is cut to 2000 characters, since one request carries a body of 100000 bytes.
      EXPECT_TRUE(found) << want << "\n" << head.substr(0, 2000);
    }
    if (!c.body.empty()) {
      // The body must follow the blank line directly and end the request, so chunk framing or
      // extra bytes would fail here.
      EXPECT_TRUE(head.ends_with("\r\n\r\n" + c.body)) << head.substr(0, 2000);
    }
    for (const auto& text : c.refuse) EXPECT_EQ(head.find(text), std::string::npos) << text << "\n" << head;
  }
}

TEST(CurlClient, HostileOrOddAnswers) {
  struct Case {
    std::string name;
    std::string answer;
    std::string want_error;  // a part of it; empty: success
    std::string want_payload;
  };
  // 400 headers of a little over 1000 bytes each make about 406000 bytes, well past the limit of
  // 256 KiB, or 262144 bytes.
  std::string many_headers = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 400; ++i) many_headers += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
  // Ends the block properly with an empty body, so the answer is valid HTTP and its size is the
  // only reason to refuse it.
  many_headers += "Content-Length: 0\r\n\r\n";
  const std::vector<Case> cases = {
      {"no Content-Type reads as JSON", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}", "",
       "{\"a\":1}"},
      {"interim answer before the real one",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]", "",
       "[]"},
      {"closed without a word", "", "GET https://", ""},
      {"a header block beyond the limit", many_headers, "response headers exceed the 256 KiB limit", ""},
      {"not HTTP at all", "SSH-2.0-OpenSSH\r\n\r\n", "GET https://", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawTlsServer server(c.answer);
    auto rt = runtime::NewRuntime(server.host(), "", {"https"}, Trusting(server.ca_file()));
    Reader reader;
    runtime_test::ExpectOutcome(rt->Submit(Operation("GET", "/appliances", nullptr, reader)), c.want_error,
                                c.want_payload, runtime_test::Text::kContains);
  }
}

// How far a request got decides whether it may be sent again: only a
// request that never left is safe to repeat whatever its method. A time-out
// may strike after the server acted, so it is never "not sent".
TEST(CurlClient, FailuresSayHowFarTheRequestGot) {
  // Uses EXPECT, because an ASSERT cannot return from a lambda that yields a value. If the request
  // succeeded or the error has another type, -1 is returned instead of reading through a null
  // pointer.
  const auto stage_of = [](const support::Result<runtime::HttpResponse>& got) {
    EXPECT_FALSE(got.ok());
    const auto failure = got.ok() ? nullptr : support::As<runtime::TransportError>(got.err);
    EXPECT_NE(failure, nullptr) << (got.ok() ? "" : got.err->Error());
    return failure ? failure->Stage() : static_cast<runtime::FailureStage>(-1);
  };
  // Builds on Get, so it brings the 10 s time-out and no context; the cases below override what
  // they test. POST is used because repeating it may act twice.
  const auto post = [](const std::string& host) {
    auto request = Get(host, "/alpha/appliances");
    request.method = "POST";
    request.body = "{}";
    return request;
  };
  {
    SCOPED_TRACE("refused: nothing was sent");
    const std::string closed = "127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
    EXPECT_EQ(stage_of(runtime::NewCurlClient()->Do(post(closed))), runtime::FailureStage::kNotSent);
  }
  {
    SCOPED_TRACE("the request's time-out");
    LoopbackServer server;
    server.Expect("POST", "/alpha/appliances").Stall(10s).Respond(201);
    auto request = post(server.host());
    request.timeout = 300ms;
    EXPECT_EQ(stage_of(Trusting(server.ca_file())->Do(request)), runtime::FailureStage::kTimedOut);
  }
  {
    SCOPED_TRACE("the context's deadline");
    LoopbackServer server;
    server.Expect("POST", "/alpha/appliances").Stall(10s).Respond(201);
    auto request = post(server.host());
    // The request still has its 10 s time-out, but the context takes its place, so the deadline
    // strikes at 300 ms and gives the same stage as a plain time-out.
    request.context = runtime::RequestContext::WithTimeout(300ms);
    EXPECT_EQ(stage_of(Trusting(server.ca_file())->Do(request)), runtime::FailureStage::kTimedOut);
  }
  {
    SCOPED_TRACE("closed without a word");
    // An empty answer: the server closes without sending a status line, and the client cannot know
    // whether the request was acted on.
    RawTlsServer server("");
    EXPECT_EQ(stage_of(Trusting(server.ca_file())->Do(post(server.host()))), runtime::FailureStage::kConnectionLost);
  }
  {
    // A POST whose body was partly sent may have been acted on: never "not sent".
    SCOPED_TRACE("reset while the body is sent");
    RawTlsServer server("");
    server.ResetAfterHead();
    auto request = post(server.host());
    // 32 MiB is far more than socket buffers normally hold, so the client is still sending when
    // the reset arrives.
    request.body = std::string(std::size_t{32} << 20, 'x');
    EXPECT_EQ(stage_of(Trusting(server.ca_file())->Do(request)), runtime::FailureStage::kConnectionLost);
  }
  {
    SCOPED_TRACE("a body cut short");
    LoopbackServer server;
    // The 201 status does arrive, but only 10 of 1000 body bytes follow. An incomplete answer
    // counts as a lost connection and not as a success.
    server.Expect("POST", "/alpha/appliances").Respond(201, {}, std::string(1000, 'x')).HangUpAfter(10);
    EXPECT_EQ(stage_of(Trusting(server.ca_file())->Do(post(server.host()))), runtime::FailureStage::kConnectionLost);
  }
  {
    SCOPED_TRACE("a certificate nobody trusts");
    LoopbackServer server;
    const testsupport::TestPki stranger;
    // Reported as kOther and not as kNotSent, so the retry policy does not repeat a request that
    // fails on trust.
    EXPECT_EQ(stage_of(Trusting(stranger.ca_file())->Do(post(server.host()))), runtime::FailureStage::kOther);
  }
}

// The promise the retry policy rests on, over a real socket: a POST that
// timed out reached the server once and is not sent again.
TEST(CurlClient, ATimedOutPostIsSentOnce) {
  LoopbackServer server;  // a second POST would find no script: the test fails
  server.Expect("POST", "/alpha/appliances").Stall(10s).Respond(201);
  // Shared with the client, which counts its attempts in it, so the test can read the number after
  // Do returns.
  auto count = std::make_shared<runtime::AttemptCount>();
  // Three retries are allowed and the backoff is 1 ms, so a single attempt shows that the policy
  // declined to repeat and not that it ran out of tries.
  auto client = runtime::NewRetryingClient(Trusting(server.ca_file()), {.retries = 3, .first_backoff = 1ms},
                                           nullptr, count);
  auto request = Get(server.host(), "/alpha/appliances");
  request.method = "POST";
  request.timeout = 300ms;
  EXPECT_FALSE(client->Do(request).ok());
  EXPECT_EQ(count->attempts, 1);
  // Checks from the server's side what the counter says from the client's.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// An HTTPS server answering 204 to everything on `address`, counting the
// handshakes that resumed an earlier session.
class TlsPeer {
 public:
  // Everything that can throw happens before the thread starts, so a failed construction leaves no
  // running thread behind. The certificate paths are read through pki_, because the parameter has
  // been moved from by then.
  TlsPeer(const std::string& address, std::shared_ptr<const testsupport::TestPki> pki)
      : pki_(std::move(pki)), server_(pki_->cert_file().c_str(), pki_->key_file().c_str()) {
    if (!server_.is_valid()) throw std::runtime_error("TLS set-up failed");
    server_.set_tcp_nodelay(true);
    // One second, so that an idle kept-alive connection does not hold up the shutdown for long.
    server_.set_keep_alive_timeout(1);
    // The info callback is a plain function pointer and can capture nothing, so the object is
    // found again through the context. This ties the address of the TlsPeer to the server: it must
    // not move while serving.
    SSL_CTX_set_app_data(server_.ssl_context(), this);
    SSL_CTX_set_info_callback(server_.ssl_context(), [](const SSL* ssl, int where, int) {
      // OpenSSL calls this at many points of a connection; only the end of a handshake is counted.
      if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
      auto* self = static_cast<TlsPeer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
      (SSL_session_reused(ssl) ? self->resumed : self->full)++;
    });
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    port_ = server_.bind_to_any_port(address);
    if (port_ <= 0) throw std::runtime_error("cannot bind " + address);
    // The port is bound already. The wait that follows lets callers connect at once and makes sure
    // that the destructor stops a server that is really running.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TlsPeer() {
    // Stopping makes the listen call return; without it the join would wait forever. The join has
    // to come before server_ is destroyed, since the thread uses it.
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  const std::string& ca_file() const { return pki_->ca_file(); }

  // Atomic, because the counters are raised on the server's threads and read by the test.
  std::atomic<int> resumed{0};
  std::atomic<int> full{0};

 private:
  // Declared before server_ because members are initialised in this order and server_ reads the
  // certificate files from it.
  std::shared_ptr<const testsupport::TestPki> pki_;
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

// The workers of a fleet run share TLS sessions: the second worker's
// handshake resumes the session of the first instead of a full one.
TEST(CurlClient, WorkersShareTlsSessions) {
  // The second round is the control: with a cache for each worker nothing may resume, which shows
  // that the shared cache, and nothing else, causes the resumption.
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "one session cache" : "a cache each");
    // A new server each round, so both counters start at 0.
    TlsPeer server("127.0.0.1", std::make_shared<const testsupport::TestPki>());
    const auto sessions = runtime::NewSessionCache();
    ASSERT_NE(sessions, nullptr);
    const auto worker = [&] {
      runtime::CurlOptions options;
      options.trust.ca_file = server.ca_file();
      options.sessions = shared ? sessions : runtime::NewSessionCache();
      return runtime::NewCurlClient(options);
    };
    for (int i = 0; i < 3; ++i) {
      // A new client for each request. A client kept across requests could reuse its open
      // connection, and then there would be no second handshake to observe.
      auto got = worker()->Do(Get("127.0.0.1:" + std::to_string(server.port()), "/ping"));
      ASSERT_TRUE(got.ok()) << got.err->Error();
      EXPECT_EQ(got.value.status_code, 204);
    }
    // Three requests must make three handshakes. With the shared cache the first is full and the
    // next two resume; with separate caches all three are full.
    EXPECT_EQ(server.full + server.resumed, 3);
    EXPECT_EQ(server.resumed, shared ? 2 : 0);
  }
}

// A second interrupt sets the abort flag: every transfer in flight stops at
// once, and one started later does not begin.
TEST(CurlClient, TheAbortFlagEndsTransfersInFlight) {
  LoopbackServer server;
  // Scripted twice, once for each worker, as one script answers one request.
  server.Expect("GET", "/slow").Stall(10s).Respond(200);
  server.Expect("GET", "/slow").Stall(10s).Respond(200);
  // The clients hold only a pointer to the flag, so it must outlive them and their transfers.
  std::atomic<bool> abort{false};
  const auto worker = [&] {
    runtime::CurlOptions options;
    options.trust.ca_file = server.ca_file();
    options.abort = &abort;
    return runtime::NewCurlClient(options);
  };
  // Sized before the threads start, so the references they hold stay valid. Each thread writes its
  // own element, which needs no lock.
  std::vector<support::Result<runtime::HttpResponse>> results(2);
  std::vector<std::thread> workers;
  for (auto& result : results) {
    // The client is created in the capture, on the main thread; the worker thread only runs the
    // transfer.
    workers.emplace_back([&, client = worker()] { result = client->Do(Get(server.host(), "/slow")); });
  }
  while (server.Requests().size() < 2) std::this_thread::sleep_for(5ms);
  // Set only after the server has seen both requests, so both transfers are truly waiting for an
  // answer. It stays set for the late request below.
  abort = true;
  // The results may be read only after the joins, when no thread writes them any more.
  for (auto& w : workers) w.join();
  // The answers would come after 10 s and succeed: only the flag gives this.
  for (const auto& got : results) {
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.err->Error(), "GET https://" + server.host() + "/slow: aborted");
    // Not a stage the retry policy sends again.
    const auto failure = support::As<runtime::TransportError>(got.err);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Stage(), runtime::FailureStage::kOther);
  }
  const auto late = worker()->Do(Get(server.host(), "/slow"));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.err->Error(), "GET https://" + server.host() + "/slow: aborted");
  // Still 2: the late request ended without reaching the server.
  EXPECT_EQ(server.Requests().size(), 2u);
}

// An IPv6 literal is one host, compared without its brackets: NO_PROXY's
// "::1" exempts https://[::1]/, and the certificate's IP entry ::1 names it.
TEST(CurlClient, AnIPv6LiteralIsComparedWithoutBrackets) {
  TlsPeer server("::1", std::make_shared<const testsupport::TestPki>(
                            testsupport::TestPki::Shape{.common_name = "::1", .names = "IP:::1"}));
  // A proxy address where nobody listens: a request wrongly sent through the proxy fails instead
  // of passing unnoticed.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  runtime::HttpRequest request = Get("[::1]:" + std::to_string(server.port()), "/ping");
  const auto client = [&](std::string no_proxy) {
    runtime::CurlOptions options;
    options.trust.ca_file = server.ca_file();
    options.proxy = {closed, std::move(no_proxy)};
    return runtime::NewCurlClient(options);
  };
  // The control: an exemption for another address leaves the proxy in force, so an empty result
  // below comes from the entry that covers ::1.
  EXPECT_EQ(client("127.0.0.1")->ProxyFor(request), closed);
  // The address alone, a network and a list. ::/64 covers ::1 because the first 64 bits of both
  // are zero, and ::1/128 is that one address.
  for (const std::string no_proxy : {"::1", "::/64", "localhost,::1/128"}) {
    SCOPED_TRACE(no_proxy);
    auto exempt = client(no_proxy);
    EXPECT_EQ(exempt->ProxyFor(request), "");
    // Straight to the server (the proxy's port is closed), and its
    // certificate names the address.
    auto got = exempt->Do(request);
    ASSERT_TRUE(got.ok()) << got.err->Error();
    EXPECT_EQ(got.value.status_code, 204);
  }
}

// The host that the proxy choice and the certificate-name check compare is
// the one libcurl connects to: its own URL parser, brackets and a trailing
// dot aside, reads the same host and zone from every form.
TEST(CurlClient, TheScannedHostIsTheOneLibcurlConnectsTo) {
  for (const char* url : {
           "https://api.example.com/alpha", "https://API.Example.COM:8443/", "https://u:p@host.example/",
           "https://host.example./", "https://127.0.0.1.:8443/", "https://127.1/", "https://1.2.3/",
           "https://0x7f.0.0.1/", "https://010.0.0.1/", "https://2130706433/", "https://256.1.1.1/",
           "https://ho%41st/", "https://[::1]:8443/", "https://[0:0:0:0:0:0:0:1]/", "https://[FE80::1%25eth0]/",
           "https://[fe80::1%eth0]:1/", "https://[::ffff:127.0.0.1]/",
       }) {
    SCOPED_TRACE(url);
    // Releases the handle on every way out, including the return of a failed ASSERT.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    ASSERT_EQ(curl_url_set(parsed.get(), CURLUPART_URL, url, 0), CURLUE_OK);
    char* raw = nullptr;
    // libcurl allocates the string, so it is copied and then released with curl_free.
    ASSERT_EQ(curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0), CURLUE_OK);
    std::string host(raw);
    curl_free(raw);
    // Drops the first and last character: "[::1]" has 5, so 3 are kept from position 1, giving
    // "::1".
    if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
    if (host.ends_with('.')) host.pop_back();
    std::string zone;
    // A URL without a zone makes this call fail; zone then stays empty and there is nothing to
    // free. Both "%25eth0" and "%eth0" should give "eth0".
    if (curl_url_get(parsed.get(), CURLUPART_ZONEID, &raw, 0) == CURLUE_OK) {
      zone = raw;
      curl_free(raw);
    }
    const support::Authority scanned = support::ScanAuthority(url);
    EXPECT_EQ(scanned.host, host);
    EXPECT_EQ(scanned.zone, zone);
  }
}

}  // namespace
