// The curl client against real sockets: time limits, cancellation, trust,
// size limits, redirects and the exact bytes it sends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "runtime/transport.h"
#include "tests/runtime/fakes.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/raw_tls_server.h"

namespace {

using namespace std::chrono_literals;
using runtime_test::Operation;
using runtime_test::Params;
using runtime_test::Reader;
using testsupport::LoopbackServer;
using testsupport::RawTlsServer;

runtime::HttpRequest Get(const std::string& host, const std::string& path) {
  runtime::HttpRequest request;
  request.url = "https://" + host + path;
  request.headers = {{"Accept", "application/json"}};
  request.timeout = 10s;
  return request;
}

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
    std::function<std::shared_ptr<runtime::RequestContext>()> context;
    std::string want_error;  // a part of it; empty: success
  };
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
    if (c.stall.count() > 0) {
      server.Expect("GET", "/slow").Stall(c.stall).Respond(200, {{"Content-Type", "application/json"}}, "{}");
    }
    auto rt = runtime::NewRuntime(server.host(), "", {"https"}, Trusting(server.ca_file()));
    Params params([&](runtime::ClientRequest& r) { return r.SetTimeout(c.params_timeout); });
    Reader reader;
    auto op = Operation("GET", "/slow", &params, reader);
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
  std::thread canceller([ctx = request.context] {
    std::this_thread::sleep_for(200ms);
    ctx->Cancel();
  });
  auto got = client->Do(request);
  canceller.join();
  // The answer would come after 10 s and succeed: the error shows the cancel ended it.
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.err->Error(), "GET https://" + server.host() + "/slow: context canceled");
}

TEST(CurlClient, ConnectionRefused) {
  // A port that was just free and has nobody listening.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(fd);
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  auto got = runtime::NewCurlClient()->Do(Get(host, "/alpha/appliances?page=1"));
  ASSERT_FALSE(got.ok());
  const std::string text = got.err->Error();
  EXPECT_TRUE(text.starts_with("GET https://" + host + "/alpha/appliances: ")) << text;
  EXPECT_NE(text.find("onnect"), std::string::npos) << text;
  EXPECT_EQ(text.find("page=1"), std::string::npos) << text;
}

TEST(CurlClient, TrustsExactlyTheConfiguredAuthority) {
  LoopbackServer server;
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
    if (c.want_ok) server.Expect("GET", "/ping").Respond(204);
    auto got = runtime::NewCurlClient(c.trust)->Do(Get(server.host(), "/ping"));
    if (c.want_ok) {
      ASSERT_TRUE(got.ok()) << got.err->Error();
      EXPECT_EQ(got.value.status_code, 204);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_TRUE(got.err->Error().starts_with("GET https://" + server.host() + "/ping: ")) << got.err->Error();
    }
  }
  // Failed handshakes never reached the request handler.
  EXPECT_EQ(server.Requests().size(), 2u);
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
    RawTlsServer server("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n",
                        std::make_shared<const testsupport::TestPki>(c.shape));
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
    for (const std::string& request : server.Requests()) EXPECT_EQ(request, "") << "sent over an unproven connection";
  }
}

TEST(CurlClient, BodiesBeyondTheLimitAreRefused) {
  constexpr std::size_t kLimit = 64 * 1024;
  struct Case {
    std::string name;
    std::function<void(testsupport::Expectation&)> script;
    std::string want_error;
  };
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
  EXPECT_EQ(got.value.body.size(), kLimit);
}

// The default limit, without sending 4 MiB: a declared length one byte over
// it is refused before the body is read.
TEST(CurlClient, DefaultLimitIs4MiB) {
  LoopbackServer server;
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
  EXPECT_EQ(got.value.Header("location"), "https://" + server.host() + "/new");
  EXPECT_EQ(got.value.body, "moved");
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CurlClient, OnlyHttpsIsSpoken) {
  auto request = Get("127.0.0.1:1", "/");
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
    std::vector<std::string> refuse;
  };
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
    rt->RegisterJSON("application/vnd.api+json");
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
    const std::string& head = requests[0];
    for (const auto& want : c.want) {
      const bool found = want.starts_with("^") ? head.starts_with(want.substr(1)) : head.find(want) != std::string::npos;
      EXPECT_TRUE(found) << want << "\n" << head.substr(0, 2000);
    }
    if (!c.body.empty()) {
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
  std::string many_headers = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 400; ++i) many_headers += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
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

}  // namespace
