// A small URL parser for the service address of a profile.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace support {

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
// shown as "xxxxx"; works on text that does not parse, so error messages can
// quote it.
std::string RedactedURL(std::string_view text);

}  // namespace support
