// Which proxy a request goes through: the variables, the NO_PROXY list, and
// what the trace shows of a proxy URL.
#include "runtime/proxy.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "runtime/trace.h"
#include "tests/testsupport/background_process.h"
#include "tests/testsupport/https_server.h"

namespace {

runtime::ProxySettings FromEnv(const std::map<std::string, std::string>& env) {
  return runtime::ProxyFromEnvironment([&](const std::string& name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(ProxyFromEnvironment, TheFirstSetVariableOfEachFamily) {
  const struct {
    std::map<std::string, std::string> env;
    std::string proxy, no_proxy;
  } cases[] = {
      {{}, "", ""},
      {{{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:1"}, {"ALL_PROXY", "http://c:1"}}, "http://a:1", ""},
      {{{"https_proxy", ""}, {"HTTPS_PROXY", "http://b:1"}}, "http://b:1", ""},  // empty counts as unset
      {{{"all_proxy", "http://c:1"}, {"ALL_PROXY", "http://d:1"}}, "http://c:1", ""},
      {{{"ALL_PROXY", "http://d:1"}}, "http://d:1", ""},
      // Neither spelling of HTTP_PROXY applies to https URLs.
      {{{"HTTP_PROXY", "http://e:1"}, {"http_proxy", "http://e:1"}}, "", ""},
      {{{"no_proxy", "a"}, {"NO_PROXY", "b"}}, "", "a"},
      {{{"no_proxy", ""}, {"NO_PROXY", "b"}}, "", "b"},
  };
  for (const auto& c : cases) {
    const auto settings = FromEnv(c.env);
    EXPECT_EQ(settings.proxy, c.proxy);
    EXPECT_EQ(settings.no_proxy, c.no_proxy);
  }
}

TEST(NoProxyExempts, NamesAddressesAndBlocks) {
  const struct {
    const char* list;
    const char* host;
    bool exempt;
  } cases[] = {
      {"", "api.example.com", false},
      {"*", "api.example.com", true},
      {"*", "127.0.0.1", true},
      {"*,other", "api.example.com", false},  // "*" only counts alone
      {"example.com", "example.com", true},
      {"example.com", "api.example.com", true},
      {"example.com", "apiexample.com", false},
      {".example.com", "api.example.com", true},
      {".example.com", "example.com", true},
      {"example.com.", "API.Example.COM", true},
      {"example.com", "api.example.com.", true},
      {"api.example.com", "example.com", false},
      {"other.org, example.com", "api.example.com", true},
      {"other.org example.com", "api.example.com", true},  // blanks separate too
      {" ,, other.org ,", "api.example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"127.0.0.0/8", "127.1.2.3", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"192.168.1.0/23", "192.168.0.9", true},
      {"192.168.1.0/24", "192.168.0.9", false},
      {"127.0.0.1/33", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},  // an address is not matched by name
      {"127.0.0.1", "localhost", false},
      {"::1", "[::1]", true},
      {"fd00::/8", "[fd12:3456::1]", true},
      {"fd00::/8", "[fe80::1]", false},
      {"127.0.0.1", "[::1]", false},
      // The scanner hands an IPv6 literal over without brackets.
      {"::1", "::1", true},
      {"fd00::/8", "fd12:3456::1", true},
      {"fd00::/8", "fe80::1", false},
      {"localhost", "::1", false},
      {"::1", "[]", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtime::NoProxyExempts(c.list, c.host), c.exempt) << "'" << c.list << "' for " << c.host;
  }
}

TEST(ProxyFor, TheProxyUnlessTheHostIsExempt) {
  const runtime::ProxySettings settings{"http://proxy:3128", "internal.example"};
  EXPECT_EQ(runtime::ProxyFor(settings, "api.example.com"), "http://proxy:3128");
  EXPECT_EQ(runtime::ProxyFor(settings, "svc.internal.example"), "");
  EXPECT_EQ(runtime::ProxyFor({"", ""}, "api.example.com"), "");
}

TEST(MaskedProxy, UserInformationIsMasked) {
  EXPECT_EQ(runtime::MaskedProxy("http://127.0.0.1:3128"), "http://127.0.0.1:3128");
  EXPECT_EQ(runtime::MaskedProxy("http://user:pa%40ss@proxy:3128/"), "http://xxxxx@proxy:3128/");
  EXPECT_EQ(runtime::MaskedProxy("https://token@proxy"), "https://xxxxx@proxy");
  EXPECT_EQ(runtime::MaskedProxy("user:pw@proxy:3128"), "xxxxx@proxy:3128");
  EXPECT_EQ(runtime::MaskedProxy("http://proxy:3128/p@th"), "http://proxy:3128/p@th");
  // User information ends at the last "@": a password holding "@" is masked whole.
  EXPECT_EQ(runtime::MaskedProxy("http://user:p@ss@proxy:3128"), "http://xxxxx@proxy:3128");
  EXPECT_EQ(runtime::MaskedProxy("http://me@corp:s3@cret:x@[::1]:3128/"), "http://xxxxx@[::1]:3128/");
}

// The client asked the way: the answer says where the request went.
struct Routed : runtime::HTTPClient {
  std::string proxy;
  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest&) override {
    return support::NewError("refused");
  }
  std::string ProxyFor(const runtime::HttpRequest&) const override { return proxy; }
};

TEST(TracingClient, SaysWhichProxyARequestGoesThrough) {
  auto inner = std::make_shared<Routed>();
  runtime::HttpRequest request;
  request.url = "https://api.example.com/alpha";
  for (const auto& [proxy, line] : std::vector<std::pair<std::string, std::string>>{
           {"", ""},
           {"http://127.0.0.1:3128", "* via proxy http://127.0.0.1:3128\n"},
           {"http://me:configured-secret@proxy:8080", "* via proxy http://xxxxx@proxy:8080\n"},
       }) {
    inner->proxy = proxy;
    std::ostringstream trace;
    auto client = runtime::NewTracingClient(inner, trace, {});
    EXPECT_EQ(client->ProxyFor(request), proxy);
    client->Do(request);
    EXPECT_EQ(trace.str().substr(0, trace.str().find("! ")), "> GET https://api.example.com/alpha\n" + line);
  }
}

// The curl client goes where its settings say, whatever the process
// environment holds.
TEST(CurlClient, ProxyFromItsSettingsOnly) {
  testsupport::LoopbackServer server;
  const std::string url = "https://" + server.host() + "/alpha";
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  setenv("HTTPS_PROXY", closed.c_str(), 1);
  unsetenv("NO_PROXY");
  unsetenv("no_proxy");

  const auto options = [&](runtime::ProxySettings proxy) {
    runtime::CurlOptions out;
    out.trust.ca_file = server.ca_file();
    out.proxy = std::move(proxy);
    return out;
  };
  server.Expect("GET", "/alpha").Respond(204);
  auto direct = runtime::NewCurlClient(options({}));
  runtime::HttpRequest request;
  request.url = url;
  auto answer = direct->Do(request);
  ASSERT_TRUE(answer.ok()) << answer.err->Error();
  EXPECT_EQ(answer.value.status_code, 204);

  server.Expect("GET", "/alpha").Respond(204);
  auto exempt = runtime::NewCurlClient(options({closed, "127.0.0.0/8"}));
  answer = exempt->Do(request);
  ASSERT_TRUE(answer.ok()) << answer.err->Error();

  auto proxied = runtime::NewCurlClient(options({closed, ""}));
  EXPECT_EQ(proxied->ProxyFor(request), closed);
  answer = proxied->Do(request);
  ASSERT_FALSE(answer.ok());
  // The connection that failed is the proxy's.
  EXPECT_NE(answer.err->Error().find("port " + closed.substr(closed.rfind(':') + 1)), std::string::npos)
      << answer.err->Error();
  unsetenv("HTTPS_PROXY");
}

}  // namespace
