#include "support/url.h"

#include <gtest/gtest.h>

namespace {

TEST(URL, KeepsWhatTheTransportNeeds) {
  struct Case {
    std::string in, scheme, host, path;
  } cases[] = {
      {"https://api.example.com", "https", "api.example.com", ""},
      {"HTTPS://api.example.com/alpha", "https", "api.example.com", "/alpha"},
      {"https://127.0.0.1:8443/v1/x", "https", "127.0.0.1:8443", "/v1/x"},
      {"https://user:pw@host.example/p?q=1#frag", "https", "host.example", "/p"},
      {"https://[::1]:9443/", "https", "[::1]:9443", "/"},
      {"http://plain.example", "http", "plain.example", ""},
      {"", "", "", ""},
      {"host.example/path", "", "", "host.example/path"},
  };
  for (const auto& c : cases) {
    auto u = support::ParseURL(c.in);
    ASSERT_TRUE(u.ok()) << c.in << ": " << u.err->Error();
    EXPECT_EQ(u.value.scheme, c.scheme) << c.in;
    EXPECT_EQ(u.value.host, c.host) << c.in;
    EXPECT_EQ(u.value.path, c.path) << c.in;
  }
}

TEST(URL, RefusesMalformedText) {
  struct Case {
    std::string in, error;
  } cases[] = {
      {"://host", "missing protocol scheme"},
      {"https://host:abc/", R"(invalid port ":abc" after host)"},
      {"https://ho st/", R"(invalid character " " in host name)"},
      {"https://host/a%zzb", R"(invalid URL escape "%zz")"},
      {"https://host/a%2", R"(invalid URL escape "%2")"},
      {"https://host/\x01", "invalid control character in URL"},
      {"1.2.3.4:80/x", "first path segment in URL cannot contain colon"},
  };
  for (const auto& c : cases) {
    auto u = support::ParseURL(c.in);
    ASSERT_FALSE(u.ok()) << c.in;
    EXPECT_EQ(u.err->Error(), c.error) << c.in;
  }
}

TEST(URL, RedactedHidesOnlyThePassword) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"https://user:SECRET@host.example/alpha", "https://user:xxxxx@host.example/alpha"},
      {"https://user:SECRET@host.example", "https://user:xxxxx@host.example"},
      {"https://user:p@ss@h:8443/x?q=a@b", "https://user:xxxxx@h:8443/x?q=a@b"},  // the last "@" ends the user part
      {"https://:SECRET@h/%zz", "https://:xxxxx@h/%zz"},
      {"https://user@host.example/a", "https://user@host.example/a"},  // no password
      {"https://host.example/a@b:c", "https://host.example/a@b:c"},    // "@" in the path is no user part
      {"https://h:8443/p", "https://h:8443/p"},
      {"not a url", "not a url"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(support::RedactedURL(c.in), c.want) << c.in;
}

// One reading of a URL's authority for the masks, the proxy choice and the
// certificate-name check. "-" as user information: none at all.
TEST(ScanAuthority, UserInformationHostAndPort) {
  struct Case {
    std::string in, authority, user_info, host, zone, port;
  } cases[] = {
      {"https://api.example.com/alpha/x", "api.example.com", "-", "api.example.com", "", ""},
      {"https://u:p@127.0.0.1:8443/alpha?q=1", "u:p@127.0.0.1:8443", "u:p", "127.0.0.1", "", "8443"},
      {"https://host", "host", "-", "host", "", ""},
      {"https://host?q=a@b", "host", "-", "host", "", ""},
      {"https://host#a@b", "host", "-", "host", "", ""},
      // IPv6 literals: no brackets; the zone apart, decoded; shorter when it can be.
      {"https://[::1]:8443/", "[::1]:8443", "-", "::1", "", "8443"},
      {"https://[::1]/", "[::1]", "-", "::1", "", ""},
      {"https://[fe80::1%25eth0]:8443/x", "[fe80::1%25eth0]:8443", "-", "fe80::1", "eth0", "8443"},
      {"https://[FE80::1%eth0]/", "[FE80::1%eth0]", "-", "FE80::1", "eth0", ""},
      {"https://[fe80::1%25en%30]/", "[fe80::1%25en%30]", "-", "fe80::1", "en0", ""},
      {"https://[0:0:0:0:0:0:0:1]:1/", "[0:0:0:0:0:0:0:1]:1", "-", "::1", "", "1"},
      {"https://[::ffff:127.0.0.1]/", "[::ffff:127.0.0.1]", "-", "::ffff:127.0.0.1", "", ""},
      // User information ends at the last "@"; ":" and "@" in the password belong to it.
      {"https://user:p@ss:w@rd@host.example:8443/p@th?q=@", "user:p@ss:w@rd@host.example:8443", "user:p@ss:w@rd",
       "host.example", "", "8443"},
      {"https://u:p@[::1]:9/", "u:p@[::1]:9", "u:p", "::1", "", "9"},
      {"https://token@host/", "token@host", "token", "host", "", ""},
      {"https://@host/", "@host", "", "host", "", ""},
      // Odd hosts.
      {"https://", "", "-", "", "", ""},
      {"https:///alpha", "", "-", "", "", ""},
      {"https://:8443/", ":8443", "-", "", "", "8443"},
      {"https://u:p@/", "u:p@", "u:p", "", "", ""},
      {"https://host.example./", "host.example.", "-", "host.example", "", ""},
      {"https://127.0.0.1.:8443/", "127.0.0.1.:8443", "-", "127.0.0.1", "", "8443"},
      {"https://127.1/", "127.1", "-", "127.0.0.1", "", ""},
      {"https://1.2.3/", "1.2.3", "-", "1.2.0.3", "", ""},
      {"https://0x7f.0.0.1/", "0x7f.0.0.1", "-", "127.0.0.1", "", ""},
      {"https://010.0.0.1/", "010.0.0.1", "-", "8.0.0.1", "", ""},
      {"https://2130706433/", "2130706433", "-", "127.0.0.1", "", ""},
      {"https://256.1.1.1/", "256.1.1.1", "-", "256.1.1.1", "", ""},  // no address: a name
      {"https://1e100.example/", "1e100.example", "-", "1e100.example", "", ""},
      {"https://API.Example.COM/", "API.Example.COM", "-", "API.Example.COM", "", ""},
      {"https://ho%41st/", "ho%41st", "-", "hoAst", "", ""},
      {"https://ho%zzst/", "ho%zzst", "-", "ho%zzst", "", ""},
      // Without "//" the text starts with the authority: a proxy variable's "host:port".
      {"proxy:3128", "proxy:3128", "-", "proxy", "", "3128"},
      {"user:pw@proxy:3128", "user:pw@proxy:3128", "user:pw", "proxy", "", "3128"},
      {"", "", "-", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const support::Authority got = support::ScanAuthority(c.in);
    ASSERT_LE(got.begin, got.end);
    ASSERT_LE(got.end, c.in.size());
    EXPECT_EQ(c.in.substr(got.begin, got.end - got.begin), c.authority);
    EXPECT_EQ(got.user_info.has_value(), c.user_info != "-");
    if (got.user_info) {
      EXPECT_EQ(*got.user_info, c.user_info);
    }
    EXPECT_EQ(got.host, c.host);
    EXPECT_EQ(got.zone, c.zone);
    EXPECT_EQ(got.port, c.port);
  }
}

}  // namespace
