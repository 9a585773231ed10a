// URL and media-type text handling of the client runtime.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace runtime {

// Percent-encodes every byte outside the RFC 3986 unreserved set, so any text
// (a "/", "?", "#", "%" or blank included) stays exactly one path segment.
std::string PathEscape(std::string_view text);

// Form encoding of one query key or value: blank as "+", unreserved bytes
// kept, every other byte as upper-case %XX.
std::string QueryEscape(std::string_view text);

// "a=1&b=x+y&b=z": keys in byte order, each value of a key in its given order.
std::string EncodeQuery(const std::map<std::string, std::vector<std::string>>& query);

// The base path joined with an operation's path pattern: always absolute, one
// slash between the parts, "." and ".." resolved, a trailing slash of the
// pattern kept. An empty base path counts as "/".
std::string JoinPath(std::string_view base_path, std::string_view pattern);

// A media type: lower-cased "type/subtype" and its parameters (names lower-cased).
struct MediaType {
  std::string type;
  std::map<std::string, std::string> params;
};

// Parses a Content-Type value; a malformed one fails with a text that says
// what is wrong (never echoing the value).
support::Result<MediaType> ParseMediaType(std::string_view value);

}  // namespace runtime
