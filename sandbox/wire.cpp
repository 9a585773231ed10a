/*
 * Turns request text into checked values and values back into text, without keeping any state
 * between calls. Parsers test length and shape first, which makes their later fixed offsets valid,
 * and report bad input through an empty optional or an error. The two decoders share one loop and
 * differ only in how they treat a plus sign.
 */
#include "sandbox/wire.h"

#include <cctype>
#include <charconv>
#include <ctime>

#include "support/text.h"

namespace sandbox {

namespace {

using support::IsDigit;

std::optional<std::string> Decode(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      unsigned value = 0;
      const char* digits = text.data() + i + 1;
      // The length test comes first, so both digits exist before they are read: "%2F" passes with
      // i + 2 = 2 below size 3, while "%2" is refused.
      if (i + 2 >= text.size() || !support::IsHexDigit(digits[0]) || !support::IsHexDigit(digits[1])) return std::nullopt;
      std::from_chars(digits, digits + 2, value, 16);
      out += static_cast<char>(value);
      // Together with the loop's own step this moves past all three characters, so a decoded "%"
      // is not decoded again: "%2541" gives "%41".
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}


}  // namespace

support::Result<json> ParseJsonBody(std::string_view body) {
  // Count nesting outside strings; the parser itself recurses per level.
  int depth = 0;
  // Brackets inside strings are text and must not count towards the depth.
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      // 32 open brackets pass, the 33rd is refused.
      if (++depth > kMaxJsonDepth) {
        return support::NewError("The request body is nested more than " + std::to_string(kMaxJsonDepth) +
                                 " levels deep.");
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  // With exceptions off, a syntax error comes back as a discarded value, which the next line
  // tests.
  json doc = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return support::NewError("The request body is not a JSON document.");
  return doc;
}

std::string Dump(const json& doc) { return doc.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string_view StatusTitle(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Codes not listed still get a title by class: 418 gives "Client Error", 507 "Server Error".
    default: return status >= 500 ? "Server Error" : "Client Error";
  }
}

json ErrorDocument(int status, std::string_view title, std::string_view detail) {
  json error = {{"detail", detail}, {"status", status}, {"title", title}};
  // json::array is spelled out so that a single error is still sent as a list of one.
  return json{{"errors", json::array({error})}};
}

std::optional<std::string> PercentDecode(std::string_view text) { return Decode(text, false); }
std::optional<std::string> QueryDecode(std::string_view text) { return Decode(text, true); }

std::string PercentEncode(std::string_view text) {
  std::string out;
  // Unsigned, so that bytes above 127 give table indexes from 0 to 15: 0xE9 splits into 14 and 9.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(static_cast<char>(c)) ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += support::kHexUpper[c >> 4];
      out += support::kHexUpper[c & 15];
    }
  }
  return out;
}

std::optional<std::string> CanonicalUUIDv4(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // In a text of 36 characters these four places split the digits 8-4-4-4-12.
    const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_place) {
      if (out[i] != '-') return std::nullopt;
      continue;
    }
    if (!support::IsHexDigit(out[i])) return std::nullopt;
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  // Version nibble 4, variant 10xx.
  if (out[14] != '4') return std::nullopt;
  // The digits are lower-case by now, so capital A and B need no test.
  if (out[19] != '8' && out[19] != '9' && out[19] != 'a' && out[19] != 'b') return std::nullopt;
  return out;
}

bool Ipv4Block::Contains(std::uint32_t ip) const {
  if (prefix == 0) return true;
  // Shifting a 32-bit value by 32 is undefined, so a full prefix has its mask written out. For 24
  // the shift leaves 0xFF, and its complement is 0xFFFFFF00.
  const std::uint32_t mask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
  return (ip & mask) == (address & mask);
}

std::optional<Ipv4Block> ParseIpv4Block(std::string_view text) {
  Ipv4Block block;
  const std::size_t slash = text.find('/');
  // Without a slash the position is npos and substr takes the whole text.
  std::string_view addr = text.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    const auto prefix = support::ParseBoundedDecimal(digits, 0, 32);
    // The length limit refuses padded prefixes such as "024", whatever their value.
    if (!prefix || digits.size() > 2) return std::nullopt;
    block.prefix = static_cast<int>(*prefix);
  }
  for (int group = 0; group < 4; ++group) {
    const std::size_t dot = addr.find('.');
    // The first three groups need a dot after them and the last must have none: "1.2.3" fails at
    // its third group, "1.2.3.4.5" at its fourth.
    if ((group < 3) != (dot != std::string_view::npos)) return std::nullopt;
    const std::string_view part = addr.substr(0, dot);
    if (part.empty() || part.size() > 3) return std::nullopt;
    const auto value = support::ParseBoundedDecimal(part, 0, 255);
    if (!value) return std::nullopt;
    block.address = (block.address << 8) | static_cast<std::uint32_t>(*value);
    addr = dot == std::string_view::npos ? std::string_view() : addr.substr(dot + 1);
  }
  return block;
}

std::string NormalizeBasePath(std::string_view path) {
  std::string out(path);
  while (!out.empty() && out.back() == '/') out.pop_back();
  // Trailing slashes are gone by now, so "/" has become empty and stays so.
  if (!out.empty() && out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

std::string FormatTime(Clock::time_point t) {
  const std::time_t secs = Clock::to_time_t(t);
  std::tm tm{};
  // gmtime_r fills the local tm instead of a shared static one, so concurrent calls do not disturb
  // each other.
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<Clock::time_point> ParseDay(std::string_view text) {
  // The length check makes the fixed offsets below valid.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = support::ParseBoundedDecimal(text.substr(0, 4), 1970, 9999);
  const auto month = support::ParseBoundedDecimal(text.substr(5, 2), 1, 12);
  const auto day = support::ParseBoundedDecimal(text.substr(8, 2), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*year)),
                                        std::chrono::month(static_cast<unsigned>(*month)),
                                        std::chrono::day(static_cast<unsigned>(*day))};
  if (!ymd.ok()) return std::nullopt;  // 2024-02-30 and the like
  return Clock::time_point(std::chrono::sys_days(ymd));
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // Continuation bytes have 10 as their top bits. The two bytes C3 A9 count once: C3 masks to C0
    // and is counted, A9 masks to 80 and is not.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace sandbox
