// A small URL parser for the service address of a profile.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

namespace support {

// What a secret shows as wherever it is left out: URLs, traces, error texts.
inline constexpr std::string_view kMask = "xxxxx";

struct URL {
  std::string scheme;  // lower case; empty when the text has none
  std::string user;    // user information before "@", as written
  std::string host;    // host name or [IPv6 literal], with ":port" when given
  std::string path;    // as written (still percent-encoded)
  std::string raw_query;
  std::string fragment;
};

// Parses an absolute or relative URL reference. Fails on control characters,
// a missing scheme before ":", malformed percent escapes, a bad port or
// characters that cannot appear in a host name.
Result<URL> ParseURL(std::string_view text);

// The URL text as typed, with the password of "scheme://user:password@host"
// shown as the mask; works on text that does not parse, so error messages can
// quote it.
std::string RedactedURL(std::string_view text);

// The authority of a URL ("user:password@host:port"), scanned once into the
// parts its users need: whoever masks user information, chooses a proxy or
// checks a certificate name reads it from here, so they cannot disagree.
// The authority follows the first "//" (without one the text starts with it)
// and ends before "/", "?" or "#". Any text scans; none of it is checked.
// `user_info` and `port` point into the scanned text.
struct Authority {
  std::size_t begin = 0;  // where it starts in the scanned text
  std::size_t end = 0;    // one past its end
  // Everything before the LAST "@": a password may hold "@" and ":", and all
  // of it is user information. nullopt when there is no "@".
  std::optional<std::string_view> user_info;
  // The host as the connection reaches it, in the one form that is compared
  // with NO_PROXY and with the certificate's names. An IPv6 literal loses its
  // brackets and zone ("[fe80::1%25eth0]" is "fe80::1") and is written shorter
  // when it can be ("0:0:0:0:0:0:0:1" is "::1"); an IPv4 address in a short,
  // octal or hexadecimal form is written as four decimals ("127.1" is
  // "127.0.0.1"); a name has its %XX escapes decoded and no trailing dot.
  // Letter case stays as written. Empty when the authority has none.
  std::string host;
  // An IPv6 literal's zone id after "%25" (or a bare "%"), decoded: it names
  // the local interface, so it never takes part in a comparison.
  std::string zone;
  std::string_view port;  // after ":", as written; empty without one
};

Authority ScanAuthority(std::string_view url);

}  // namespace support
