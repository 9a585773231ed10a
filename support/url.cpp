#include "support/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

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

// %XX escapes decoded; a "%" that starts none stays as it is.
std::string DecodeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
      std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      out += static_cast<char>(value);
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The canonical text of an IPv6 address when it is shorter than `literal`
// (libcurl writes the address it connects to that way), else `literal`.
std::string ShorterIPv6(std::string_view literal) {
  const std::string text(literal);
  unsigned char bytes[16];
  char canonical[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1 && inet_ntop(AF_INET6, bytes, canonical, sizeof canonical) &&
      std::string_view(canonical).size() < text.size()) {
    return canonical;
  }
  return text;
}

// An IPv4 address in any form the resolver reads as one ("127.1",
// "0x7f.0.0.1", "017.0.0.1", "2130706433") as four decimals; nullopt for a
// name. Only digits, hexadecimal letters, "x" and dots pass, so no resolver
// leniency (trailing blanks) reaches the check.
std::optional<std::string> DottedIPv4(const std::string& host) {
  if (host.empty() || !IsDigit(host.front())) return std::nullopt;
  for (char c : host)
    if (!IsHexDigit(c) && c != 'x' && c != 'X' && c != '.') return std::nullopt;
  in_addr address{};
  char dotted[INET_ADDRSTRLEN];
  if (inet_aton(host.c_str(), &address) == 0 || !inet_ntop(AF_INET, &address, dotted, sizeof dotted)) {
    return std::nullopt;
  }
  return dotted;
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
    if (const auto user_info = ScanAuthority(authority).user_info) {
      u.user = std::string(*user_info);
      authority.remove_prefix(user_info->size() + 1);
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
  const Authority authority = ScanAuthority(text);
  if (!authority.user_info) return std::string(text);
  const auto colon = authority.user_info->find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, authority.begin + colon + 1));
  out += kMask;
  out += text.substr(authority.begin + authority.user_info->size());
  return out;
}

Authority ScanAuthority(std::string_view url) {
  Authority out;
  const auto slashes = url.find("//");
  out.begin = slashes == std::string_view::npos ? 0 : slashes + 2;
  out.end = std::min(url.find_first_of("/?#", out.begin), url.size());
  std::string_view rest = url.substr(out.begin, out.end - out.begin);
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    out.user_info = rest.substr(0, at);
    rest.remove_prefix(at + 1);
  }
  if (rest.starts_with('[')) {
    const auto close = std::min(rest.find(']'), rest.size());
    std::string_view literal = rest.substr(1, close - 1);
    rest.remove_prefix(std::min(close + 1, rest.size()));
    if (const auto percent = literal.find('%'); percent != std::string_view::npos) {
      // "%25" is how a URL writes the "%" before a zone; a bare "%" is read too.
      std::string_view zone = literal.substr(percent + 1);
      if (zone.starts_with("25")) zone.remove_prefix(2);
      out.zone = DecodeEscapes(zone);
      literal = literal.substr(0, percent);
    }
    out.host = ShorterIPv6(literal);
    if (rest.starts_with(':')) out.port = rest.substr(1);
    return out;
  }
  const auto colon = rest.find(':');
  if (colon != std::string_view::npos) out.port = rest.substr(colon + 1);
  out.host = DecodeEscapes(rest.substr(0, colon));
  if (out.host.size() > 1 && out.host.back() == '.') out.host.pop_back();
  if (auto address = DottedIPv4(out.host)) out.host = std::move(*address);
  return out;
}

}  // namespace support
