// quorctl through tinyproxy: HTTPS goes through a CONNECT tunnel when
// HTTPS_PROXY (or a relative) names the proxy, straight to the sandbox when
// NO_PROXY exempts it, and a proxy that refuses the tunnel is a clear failure.
#include <nlohmann/json.hpp>

#include "support/text.h"
#include "tests/testsupport/sandbox_quorctl_fixture.h"
#include "tests/testsupport/real_servers.h"

namespace sandboxtest {
namespace {

constexpr const char* kProxyVariables[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                                           "HTTP_PROXY",  "http_proxy",  "NO_PROXY",  "no_proxy"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (auto line : support::Split(text, '\n')) out.emplace_back(line);
  return out;
}

bool IsRequestLine(const std::string& line) {
  const auto space = line.find(' ', 2);
  return line.starts_with("> ") && space != std::string::npos && line.compare(space, 9, " https://") == 0;
}

class ForwardProxyTest : public QuorctlTest {
 protected:
  // The proxy variables as given; all others empty, which counts as unset
  // (the loopback NO_PROXY of the test environment included).
  void ProxyEnvironment(const testsupport::Environment& set) {
    env_.clear();
    for (const char* name : kProxyVariables) env_[name] = "";
    for (const auto& [name, value] : set) env_[name] = value;
  }

  // Tunnels to the sandbox that the proxy opened.
  int Tunnels(const testsupport::TinyProxy& proxy) const {
    return Count(proxy.Log(), "Request (file descriptor ");
  }
  std::string TunnelRequest() const { return "CONNECT " + server_->host() + " HTTP/1.1"; }

  // The request lines of the trace, and how many of them the trace says
  // went through `proxy_line`.
  static std::pair<int, int> RequestsAndProxied(const std::string& trace, const std::string& proxy_line) {
    const auto lines = Lines(trace);
    int requests = 0, proxied = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!IsRequestLine(lines[i])) continue;
      ++requests;
      if (i + 1 < lines.size() && lines[i + 1] == proxy_line) ++proxied;
    }
    return {requests, proxied};
  }
};

TEST_F(ForwardProxyTest, TheTourGoesThroughATunnelThatNeverSeesTheRequests) {
  testsupport::TinyProxy proxy({server_->port()});
  ProxyEnvironment({{"HTTPS_PROXY", proxy.url()}});
  Tour();

  const auto [requests, proxied] = RequestsAndProxied(traces_, "* via proxy " + proxy.url());
  EXPECT_GT(requests, 15);
  EXPECT_EQ(proxied, requests) << traces_;
  // One run, one connection, one tunnel.
  EXPECT_EQ(Tunnels(proxy), requests) << proxy.Log();
  const std::string log = proxy.Log();
  EXPECT_EQ(Count(log, TunnelRequest()), requests) << log;
  // Requests, headers and tokens travel inside TLS: the proxy sees none.
  for (const std::string& hidden :
       {std::string("/appliances"), std::string("X-Auth-Token"), kTokens.admin, kTokens.superadmin,
        kTokens.manufacturer}) {
    EXPECT_EQ(log.find(hidden), std::string::npos) << hidden << " in the proxy's log:\n" << log;
  }
}

// The profile's proxy wins over the environment's for that profile: its
// proxy although none is set (and NO_PROXY exempts the host), and "direct"
// although HTTPS_PROXY names a proxy that is not there.
TEST_F(ForwardProxyTest, TheProfilesProxyWinsOverTheVariables) {
  testsupport::TinyProxy proxy({server_->port()});
  const std::string profile = testsupport::ReadFile(config_);
  const std::string g = NewGuid();
  Register(g);

  ProxyEnvironment({{"NO_PROXY", "127.0.0.1"}});
  home_.Write(".quorctl.yaml", profile + "  proxy: " + proxy.url() + "\n");
  EXPECT_NE(Ok({"lookup", g}).find("\tStatus: enabled\n"), std::string::npos);
  EXPECT_EQ(Count(proxy.Log(), TunnelRequest()), 1) << proxy.Log();

  ProxyEnvironment({{"HTTPS_PROXY", "http://127.0.0.1:9"}});
  home_.Write(".quorctl.yaml", profile + "  Proxy: DIRECT\n");
  const auto r = Run({"lookup", g});
  EXPECT_NE(r.out.find("\tStatus: enabled\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.trace.find("* via proxy"), std::string::npos) << r.trace;
  EXPECT_EQ(Count(proxy.Log(), TunnelRequest()), 1);
}

TEST_F(ForwardProxyTest, TheVariablesAndExemptionsLibcurlReads) {
  testsupport::TinyProxy proxy({server_->port()});
  const std::string g = NewGuid();
  Register(g);
  const std::string url = proxy.url();
  const struct {
    testsupport::Environment env;
    bool proxied;
  } cases[] = {
      {{{"HTTPS_PROXY", url}}, true},
      {{{"https_proxy", url}}, true},
      {{{"ALL_PROXY", url}}, true},
      {{{"all_proxy", url}}, true},
      {{{"https_proxy", "127.0.0.1:" + std::to_string(proxy.port())}}, true},  // no scheme: http
      {{{"HTTPS_PROXY", url}, {"NO_PROXY", "example.com, 10.0.0.0/8"}}, true},
      {{{"HTTPS_PROXY", url}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"HTTPS_PROXY", url}, {"no_proxy", "localhost,127.0.0.0/8"}}, false},
      {{{"HTTPS_PROXY", url}, {"NO_PROXY", "*"}}, false},
      // The lower-case list wins over the upper-case one.
      {{{"HTTPS_PROXY", url}, {"no_proxy", "example.com"}, {"NO_PROXY", "127.0.0.1"}}, true},
      // HTTP_PROXY is for http URLs; this tool speaks only https.
      {{{"HTTP_PROXY", url}, {"http_proxy", url}}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.env) shown += name + "=" + value + " ";
    SCOPED_TRACE(shown);
    ProxyEnvironment(c.env);
    const int before = Tunnels(proxy);
    const auto r = Run({"-o", "json", "lookup", g});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false).value("id", ""), g) << r.out;
    EXPECT_EQ(Tunnels(proxy) - before, c.proxied ? 1 : 0);
    EXPECT_EQ(r.trace.find("* via proxy ") != std::string::npos, c.proxied) << r.trace;
  }
}

TEST_F(ForwardProxyTest, ARefusedTunnelIsAFailureWithTheProxysAnswer) {
  // tinyproxy answers 403 to a CONNECT to any port it does not list.
  testsupport::TinyProxy proxy({1});
  ProxyEnvironment({{"HTTPS_PROXY", proxy.url()}});
  const std::string g = NewGuid();
  const std::string detail = "GET " + server_->url() + "/appliances/" + g +
                             ": CONNECT tunnel failed, response 403 (the proxy answered \"HTTP/1.1 403 Access "
                             "violation\")";

  const auto text = Run({"lookup", g});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.out, "Using config file: " + config_ + "\nUnable to look up appliance '" + g +
                          "'\n\nError:\n\tStatus: -1\n\tTitle: Unhandled error\n\tDetail: " + detail + "\n");

  const auto json = Run({"-o", "json", "lookup", g});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out, nullptr, false),
            (nlohmann::json{{"error", {{"status", -1}, {"title", "Unhandled error"}, {"detail", detail}}}}))
      << json.out;
  EXPECT_EQ(Count(proxy.Log(), TunnelRequest()), 2);
}

TEST_F(ForwardProxyTest, TheTraceNamesTheProxyWithoutItsCredentials) {
  testsupport::TinyProxy proxy({server_->port()});
  ProxyEnvironment({{"HTTPS_PROXY", "http://operator:proxy-password@127.0.0.1:" + std::to_string(proxy.port())}});
  const std::string g = NewGuid();
  const auto r = Run({"lookup", g});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\tStatus: 404\n"), std::string::npos) << r.out;
  EXPECT_NE(r.trace.find("\n* via proxy http://xxxxx@127.0.0.1:" + std::to_string(proxy.port()) + "\n"),
            std::string::npos)
      << r.trace;
  for (const std::string& text : {r.out, r.err, r.trace}) {
    EXPECT_EQ(text.find("proxy-password"), std::string::npos) << text;
    EXPECT_EQ(text.find("operator"), std::string::npos) << text;
  }
  EXPECT_EQ(Count(proxy.Log(), TunnelRequest()), 1);
}

}  // namespace
}  // namespace sandboxtest
