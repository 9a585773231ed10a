/*
 * Decides which proxy, if any, a request to a host goes through. Settings come from the caller's
 * environment reader, and a host is then tested against the exemption list; an empty result stands
 * for no proxy. The form of the host picks the comparison: IP addresses match by network block,
 * names by suffix at a dot. A separate helper masks the user info in a proxy address.
 */
#include "runtime/proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "support/text.h"
#include "support/url.h"

namespace runtime {
namespace {

// An empty variable counts as unset and the search goes on, so an empty "https_proxy" still lets
// "ALL_PROXY" apply.
std::string FirstSet(const std::function<std::optional<std::string>(const std::string&)>& getenv,
                     std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto value = getenv(name);
    if (value && !value->empty()) return *value;
  }
  return "";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

using support::EqualIgnoringAsciiCase;

// "example.com" matches itself and "www.example.com", not "nonexample.com".
bool NameMatches(std::string_view name, std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '.') pattern.remove_suffix(1);
  if (!pattern.empty() && pattern.front() == '.') pattern.remove_prefix(1);
  // Settling equal lengths here keeps `at` at 1 or more below, so that at - 1 is a valid index.
  if (pattern.size() == name.size()) return EqualIgnoringAsciiCase(pattern, name);
  if (pattern.size() > name.size()) return false;
  const std::size_t at = name.size() - pattern.size();
  return name[at - 1] == '.' && EqualIgnoringAsciiCase(name.substr(at), pattern);
}

// `address` (family AF_INET or AF_INET6) inside "network[/bits]"; no
// "/bits" (or "/0") asks for the equal address.
template <std::size_t N>
bool InBlock(int family, const std::array<unsigned char, N>& address, std::string_view pattern) {
  std::string network(pattern);
  unsigned bits = 0;
  if (const auto slash = network.find('/'); slash != std::string::npos) {
    bits = static_cast<unsigned>(std::atoi(network.c_str() + slash + 1));
    network.resize(slash);
  }
  if (bits == 0) bits = N * 8;
  std::array<unsigned char, N> block{};
  // A negative bit count has wrapped to a huge unsigned value, so it is refused here too, before
  // it can index past the arrays.
  if (bits > N * 8 || inet_pton(family, network.c_str(), block.data()) != 1) return false;
  const std::size_t bytes = bits / 8;
  if (std::memcmp(address.data(), block.data(), bytes) != 0) return false;
  const unsigned rest = bits % 8;
  // This must return before the partial byte is read: with all N * 8 bits compared, address[bytes]
  // would lie past the end.
  if (rest == 0) return true;
  const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
  return ((address[bytes] ^ block[bytes]) & mask) == 0;
}

}  // namespace

ProxySettings ProxyFromEnvironment(const std::function<std::optional<std::string>(const std::string&)>& getenv) {
  // libcurl reads no upper-case HTTP_PROXY (a CGI program's environment sets
  // it from a request header); for https URLs both spellings count.
  return {FirstSet(getenv, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}),
          FirstSet(getenv, {"no_proxy", "NO_PROXY"})};
}

bool NoProxyExempts(std::string_view no_proxy, std::string_view host) {
  if (no_proxy.empty() || host.empty()) return false;
  // Only a list that is exactly "*" is a wildcard; among other entries it is an ordinary pattern.
  if (no_proxy == "*") return true;
  std::array<unsigned char, 4> v4{};
  std::array<unsigned char, 16> v6{};
  int family = 0;
  // An IPv6 literal comes bare from the scanner, in brackets from a caller
  // that read a URL itself; either way only an address matches it.
  const bool bracketed = host.front() == '[';
  if (bracketed) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(1, close - 1);
  }
  std::string name(host);
  if (bracketed || name.find(':') != std::string::npos) {
    if (inet_pton(AF_INET6, name.c_str(), v6.data()) != 1) return false;
    family = AF_INET6;
  } else if (inet_pton(AF_INET, name.c_str(), v4.data()) == 1) {
    family = AF_INET;
  } else if (name.back() == '.') {
    // NameMatches drops the same final dot from a pattern, so "example.com." and "example.com"
    // compare as equal.
    name.pop_back();
  }
  std::size_t i = 0;
  while (i < no_proxy.size()) {
    while (i < no_proxy.size() && (IsBlank(no_proxy[i]) || no_proxy[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < no_proxy.size() && !IsBlank(no_proxy[i]) && no_proxy[i] != ',') ++i;
    const std::string_view pattern = no_proxy.substr(start, i - start);
    if (pattern.empty()) continue;
    const bool match = family == AF_INET    ? InBlock(AF_INET, v4, pattern)
                       : family == AF_INET6 ? InBlock(AF_INET6, v6, pattern)
                                            : NameMatches(name, pattern);
    if (match) return true;
  }
  return false;
}

std::string ProxyFor(const ProxySettings& settings, std::string_view host) {
  if (settings.proxy.empty() || NoProxyExempts(settings.no_proxy, host)) return "";
  return settings.proxy;
}

std::string MaskedProxy(std::string_view proxy) {
  const auto authority = support::ScanAuthority(proxy);
  if (!authority.user_info) return std::string(proxy);
  // Only the user info is replaced; the text before and after it is kept.
  return std::string(proxy.substr(0, authority.begin)) + std::string(support::kMask) +
         std::string(proxy.substr(authority.begin + authority.user_info->size()));
}

}  // namespace runtime
