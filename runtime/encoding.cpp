/*
 * Turns text into URL parts and reads media types out of header text. Path and query escaping
 * share one byte loop and differ only in how they write a blank; the query encoder runs both keys
 * and values through the query form. The media type parser works on a view that its helpers
 * shorten from the front, so each step starts where the previous one stopped.
 */
#include "runtime/encoding.h"

#include <cctype>

#include "support/text.h"

namespace runtime {

namespace {

bool IsUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string Escape(std::string_view text, bool space_as_plus) {
  std::string out;
  out.reserve(text.size());
  // Bytes are taken as unsigned, because a negative char would be invalid for isalnum and would
  // index the hex table out of range. UTF-8 is escaped byte by byte: "é" becomes %C3%A9.
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && space_as_plus) {
      out += '+';
    } else {
      out += '%';
      out += support::kHexUpper[c >> 4];
      out += support::kHexUpper[c & 15];
    }
  }
  return out;
}

bool IsTokenChar(unsigned char c) {
  // Refusing "/", ";" and "=" makes a token end at the delimiters the parser splits on.
  return c > 0x20 && c < 0x7f && std::string_view("()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) == std::string_view::npos;
}


void SkipBlanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

std::string_view ConsumeToken(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && IsTokenChar(static_cast<unsigned char>(s[n]))) ++n;
  std::string_view token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

// A token or a quoted string; false when neither is there or the quote is open.
bool ConsumeValue(std::string_view& s, std::string& value) {
  if (s.empty() || s.front() != '"') {
    value = std::string(ConsumeToken(s));
    return !value.empty();
  }
  value.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    // The extra ++i takes the next byte literally, so an escaped quote does not end the value:
    // "a\"b" gives a"b.
    if (c == '\\' && i + 1 < s.size()) {
      value += s[++i];
    } else if (c == '\r' || c == '\n') {
      return false;
    } else {
      value += c;
    }
  }
  return false;
}

}  // namespace

std::string PathEscape(std::string_view text) { return Escape(text, false); }

std::string QueryEscape(std::string_view text) { return Escape(text, true); }

std::string EncodeQuery(const std::map<std::string, std::vector<std::string>>& query) {
  std::string out;
  for (const auto& [key, values] : query) {
    for (const auto& value : values) {
      // Empty only before the first pair, since a pair writes at least "="; a key with no values
      // writes nothing.
      if (!out.empty()) out += '&';
      out += QueryEscape(key);
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

std::string JoinPath(std::string_view base_path, std::string_view pattern) {
  // Both parts feed one list, so a ".." in the pattern can drop a segment of the base: "/v1/a" and
  // "../b" give "/v1/b".
  std::vector<std::string_view> segments;
  for (std::string_view part : {base_path, pattern}) {
    while (!part.empty()) {
      const size_t slash = part.find('/');
      std::string_view seg = part.substr(0, slash);
      // Without the npos case, slash + 1 would wrap to 0 and the loop would never end.
      part = slash == std::string_view::npos ? std::string_view() : part.substr(slash + 1);
      if (seg.empty() || seg == ".") continue;
      if (seg == "..") {
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(seg);
    }
  }
  std::string out;
  for (std::string_view seg : segments) {
    out += '/';
    out += seg;
  }
  // A lone "/" as pattern adds no slash: "/v1" and "/" give "/v1", while "/v1" and "/a/" give
  // "/v1/a/".
  if (out.empty() || (pattern.size() > 1 && pattern.back() == '/')) out += '/';
  return out;
}

support::Result<MediaType> ParseMediaType(std::string_view value) {
  std::string_view rest = value;
  SkipBlanks(rest);
  MediaType mt;
  const std::string_view type = ConsumeToken(rest);
  if (type.empty()) return support::NewError("no media type");
  SkipBlanks(rest);
  std::string full(type);
  // A bare type without a subtype is accepted, so "text; a=1" parses with the type "text".
  if (!rest.empty() && rest.front() != ';') {
    if (rest.front() != '/') return support::NewError("expected slash after first token");
    rest.remove_prefix(1);
    const std::string_view subtype = ConsumeToken(rest);
    if (subtype.empty()) return support::NewError("expected token after slash");
    full += '/';
    full += subtype;
    SkipBlanks(rest);
    if (!rest.empty() && rest.front() != ';') {
      return support::NewError("unexpected content after media subtype");
    }
  }
  mt.type = support::AsciiLower(full);
  while (true) {
    SkipBlanks(rest);
    if (rest.empty()) break;
    // rest starts with ';' here.
    rest.remove_prefix(1);
    SkipBlanks(rest);
    if (rest.empty()) break;  // a trailing semicolon is tolerated
    const std::string name = support::AsciiLower(ConsumeToken(rest));
    SkipBlanks(rest);
    if (name.empty() || rest.empty() || rest.front() != '=') return support::NewError("invalid media parameter");
    rest.remove_prefix(1);
    SkipBlanks(rest);
    std::string param;
    if (!ConsumeValue(rest, param)) return support::NewError("invalid media parameter");
    SkipBlanks(rest);
    if (!rest.empty() && rest.front() != ';') return support::NewError("invalid media parameter");
    // Names are lower-cased before this point, so "a=1; A=2" fails as a duplicate.
    if (!mt.params.emplace(name, std::move(param)).second) {
      return support::NewError("duplicate parameter name");
    }
  }
  return mt;
}

}  // namespace runtime
