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

}  // namespace
