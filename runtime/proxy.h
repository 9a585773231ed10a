// Which proxy a request goes through. The choice is made here, from the
// variables libcurl reads and by libcurl's own rules, and handed to libcurl
// explicitly, so the trace can say which proxy a request used and tests can
// give the client an environment of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

struct ProxySettings {
  std::string proxy;     // https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY: the first one set
  std::string no_proxy;  // no_proxy, NO_PROXY: the first one set
};

// Empty variables count as unset, as libcurl counts them.
ProxySettings ProxyFromEnvironment(const std::function<std::optional<std::string>(const std::string&)>& getenv);

// Whether the NO_PROXY list exempts `host` (a name, an IPv4 address or an
// IPv6 literal with or without its brackets, without port; the host of
// support::ScanAuthority): "*" alone exempts every host; otherwise the
// list is split at commas and blanks, a name matches itself and its
// subdomains (a leading dot and trailing dots ignored, case ignored), and an
// address matches an equal address or a CIDR block holding it.
bool NoProxyExempts(std::string_view no_proxy, std::string_view host);

// The proxy URL for a request to `host`, or "" for a direct connection.
std::string ProxyFor(const ProxySettings& settings, std::string_view host);

// A proxy URL as a trace may show it: user information (which may hold a
// password or a token, and "@" in it) as the mask.
std::string MaskedProxy(std::string_view proxy);

}  // namespace runtime
