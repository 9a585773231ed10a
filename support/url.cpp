#include "support/url.h"

#include <algorithm>

#include "support/quote.h"
#include "support/text.h"

namespace support {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Error CheckEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !IsHexDigit(s[i + 1]) || !IsHexDigit(s[i + 2])) {
      const std::string bad(s.substr(i, 3));
      return NewError("invalid URL escape " + Quote(bad));
    }
  }
  return nullptr;
}

bool IsHostChar(char c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '%': case '!': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '[': case ']':
      return true;
    default:
      return static_cast<unsigned char>(c) >= 0x80;  // internationalised names pass through
  }
}

Error ParseHost(std::string_view host) {
  std::string_view port;
  if (!host.empty() && host[0] == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return NewError("missing ']' in host");
    port = host.substr(close + 1);
    if (!port.empty() && port[0] != ':') return NewError("invalid port " + Quote(port) + " after host");
  } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
  }
  if (!port.empty()) {
    for (char c : port.substr(1))
      if (!IsDigit(c)) return NewError("invalid port " + Quote(port) + " after host");
  }
  for (char c : host)
    if (!IsHostChar(c)) return NewError("invalid character " + Quote(std::string(1, c)) + " in host name");
  return nullptr;
}

}  // namespace

Result<URL> ParseURL(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return NewError("invalid control character in URL");

  URL u;
  std::string_view rest = text;
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    u.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }

  // A scheme is letters, digits, "+", "-" and "." before the first ":",
  // starting with a letter.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == ':') {
      if (i == 0) return NewError("missing protocol scheme");
      for (char& s : u.scheme = std::string(rest.substr(0, i)))
        if (s >= 'A' && s <= 'Z') s = static_cast<char>(s - 'A' + 'a');
      rest = rest.substr(i + 1);
      break;
    }
    if (IsAlpha(c) || (i > 0 && (IsDigit(c) || c == '+' || c == '-' || c == '.'))) continue;
    break;  // no scheme: a relative reference
  }

  if (auto q = rest.find('?'); q != std::string_view::npos) {
    u.raw_query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      u.user = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    if (Error e = ParseHost(authority)) return e;
    u.host = std::string(authority);
  } else if (u.scheme.empty() && !rest.empty()) {
    // "host:port/..." without a scheme would read as a scheme; a colon in the
    // first segment of a relative path is therefore refused.
    const auto seg = rest.substr(0, rest.find('/'));
    if (seg.find(':') != std::string_view::npos) return NewError("first path segment in URL cannot contain colon");
  }

  if (Error e = CheckEscapes(rest)) return e;
  u.path = std::string(rest);
  return u;
}

std::string RedactedURL(std::string_view text) {
  const auto start = text.find("//");
  if (start == std::string_view::npos) return std::string(text);
  const auto authority_begin = start + 2;
  const auto authority_end = std::min(text.find_first_of("/?#", authority_begin), text.size());
  const std::string_view authority = text.substr(authority_begin, authority_end - authority_begin);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(text);
  const auto colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, authority_begin + colon + 1));
  out += "xxxxx";
  out += text.substr(authority_begin + at);
  return out;
}

}  // namespace support
