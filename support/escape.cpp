#include "support/escape.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include "support/text.h"

namespace support {

int DecodeUTF8(std::string_view s, std::size_t i, char32_t* cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  int len;
  char32_t v;
  char32_t min;
  if ((b0 & 0xe0) == 0xc0) {
    len = 2, v = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    len = 3, v = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    len = 4, v = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xc0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3f);
  }
  if (v < min || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return 0;
  *cp = v;
  return len;
}

namespace {

// The length of the code point at text[i], an invalid byte counting as one.
std::size_t StepAt(std::string_view text, std::size_t i) {
  char32_t cp = 0;
  const int len = DecodeUTF8(text, i, &cp);
  return len == 0 ? 1 : static_cast<std::size_t>(len);
}

}  // namespace

std::size_t FindInvalidUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const int len = DecodeUTF8(text, i, &cp);
    if (len == 0) return i;
    i += static_cast<std::size_t>(len);
  }
  return std::string_view::npos;
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += StepAt(text, i)) ++count;
  return count;
}

std::size_t CodePointBoundary(std::string_view text, std::size_t offset) {
  std::size_t i = 0;
  while (i < text.size() && i < offset) i += StepAt(text, i);
  return i;
}

namespace {

locale_t Utf8Ctype() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

}  // namespace

bool IsUnicodeLetter(char32_t cp) {
  const locale_t utf8 = Utf8Ctype();
  return utf8 != static_cast<locale_t>(0) && iswalpha_l(static_cast<wint_t>(cp), utf8) != 0;
}

bool IsUnicodeLetterOrDigit(char32_t cp) {
  const locale_t utf8 = Utf8Ctype();
  return utf8 != static_cast<locale_t>(0) && iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
}

int CodePointWidth(char32_t cp) {
  const locale_t utf8 = Utf8Ctype();
  if (utf8 == static_cast<locale_t>(0)) return 1;
  // wcwidth has no _l form: the locale is switched on this thread only.
  const locale_t previous = uselocale(utf8);
  const int w = wcwidth(static_cast<wchar_t>(cp));
  uselocale(previous);
  return w;
}

namespace {

void AppendHex(std::string& out, const char* prefix, char32_t v, int digits) {
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHexLower[(v >> shift) & 0xf]);
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// ASCII the policy writes as it is; the common case, copied in runs.
bool KeepsAscii(Escaping how, unsigned char c) {
  if (c >= 0x80) return false;
  const bool printable = c >= 0x20 && c < 0x7f;
  switch (how) {
    case Escaping::kJsonLiteral: return (printable || c == 0x7f) && c != '"' && c != '\\';
    case Escaping::kJsonForTerminal:
    case Escaping::kQuotedValue:
    case Escaping::kMessageExcerpt: return printable && c != '"' && c != '\\';
    case Escaping::kTerminalText: return printable || c == '\t' || c == '\n';
    case Escaping::kTerminalLine: return printable || c == '\t';
    case Escaping::kAsciiOnly: return printable;
  }
  return false;
}

// The short escape of a JSON string, or nullptr.
const char* JsonShort(char32_t cp) {
  switch (cp) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\b': return "\\b";
    case '\f': return "\\f";
  }
  return nullptr;
}

// The short escape of a quoted value, or nullptr.
const char* QuotedShort(char32_t cp) {
  switch (cp) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
  }
  return nullptr;
}

bool IsC1(char32_t cp) { return cp >= 0x80 && cp <= 0x9f; }

// Code points a terminal would not show as a glyph: other control and format
// characters, separators other than the blank, private use.
bool IsPrintable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7f) return false;
  if (cp < 0x7f) return true;
  if (cp <= 0x9f || cp == 0xa0 || cp == 0xad) return false;
  if (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202f)) return false;
  if ((cp >= 0x205f && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206f) || cp == 0x3000) return false;
  if (cp == 0xfeff || (cp >= 0xfff9 && cp <= 0xfffb)) return false;
  if ((cp >= 0xe000 && cp <= 0xf8ff) || cp >= 0xf0000) return false;
  if ((cp & 0xfffe) == 0xfffe) return false;  // noncharacters
  return true;
}

// One well-formed code point the policy does not keep as plain ASCII.
void AppendCodePoint(std::string& out, std::string_view bytes, char32_t cp, Escaping how) {
  switch (how) {
    case Escaping::kJsonLiteral:
    case Escaping::kJsonForTerminal:
      if (const char* esc = JsonShort(cp)) {
        out += esc;
      } else if (cp < 0x20 || (how == Escaping::kJsonForTerminal && (cp == 0x7f || IsC1(cp)))) {
        AppendHex(out, "\\u", cp, 4);
      } else {
        out += bytes;
      }
      return;
    case Escaping::kTerminalText:
    case Escaping::kTerminalLine:
      // ASCII gets here only when it is to be escaped.
      if (cp == '\n') {
        out += "\\n";
      } else if (cp < 0x80) {
        AppendHex(out, "\\x", cp, 2);
      } else if (IsC1(cp)) {
        AppendHex(out, "\\u", cp, 4);
      } else {
        out += bytes;
      }
      return;
    case Escaping::kQuotedValue:
      if (const char* esc = QuotedShort(cp)) {
        out += esc;
      } else if (IsPrintable(cp)) {
        out += bytes;
      } else if (cp < 0x80) {
        AppendHex(out, "\\x", cp, 2);
      } else if (cp < 0x10000) {
        AppendHex(out, "\\u", cp, 4);
      } else {
        AppendHex(out, "\\U", cp, 8);
      }
      return;
    case Escaping::kMessageExcerpt:
      if (cp == '"' || cp == '\\') {
        out += '\\';
        out += static_cast<char>(cp);
      } else if (cp < 0x20 || cp == 0x7f) {
        AppendHex(out, "\\x", cp, 2);
      } else {
        out += bytes;
      }
      return;
    case Escaping::kAsciiOnly:
      for (unsigned char b : bytes) AppendHex(out, "\\x", b, 2);
      return;
  }
}

// The length of the ill-formed part at text[i] that the JSON library replaces
// with one U+FFFD: the bytes that still began a well-formed sequence.
std::size_t IllFormedLength(std::string_view text, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  unsigned char lo = 0x80, hi = 0xbf;
  int continuation;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    continuation = 1;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    continuation = 2;
    if (b0 == 0xe0) lo = 0xa0;
    if (b0 == 0xed) hi = 0x9f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    continuation = 3;
    if (b0 == 0xf0) lo = 0x90;
    if (b0 == 0xf4) hi = 0x8f;
  } else {
    return 1;
  }
  std::size_t n = 1;
  for (int k = 0; k < continuation && i + n < text.size(); ++k, ++n) {
    const auto b = static_cast<unsigned char>(text[i + n]);
    if (b < lo || b > hi) break;
    lo = 0x80, hi = 0xbf;
  }
  return n;
}

// Bytes at text[i] that are not UTF-8; returns how many were written for.
std::size_t AppendInvalid(std::string& out, std::string_view text, std::size_t i, Escaping how) {
  switch (how) {
    case Escaping::kJsonLiteral: out += kReplacement; return 1;
    case Escaping::kJsonForTerminal: out += kReplacement; return IllFormedLength(text, i);
    default: AppendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2); return 1;
  }
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, Escaping how) {
  for (std::size_t i = 0; i < text.size();) {
    // Texts may be megabytes long: copy what needs no escaping in one go.
    std::size_t run = i;
    while (run < text.size() && KeepsAscii(how, static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    char32_t cp = 0;
    const int len = DecodeUTF8(text, i, &cp);
    if (len == 0) {
      i += AppendInvalid(out, text, i, how);
      continue;
    }
    AppendCodePoint(out, text.substr(i, static_cast<std::size_t>(len)), cp, how);
    i += static_cast<std::size_t>(len);
  }
}

std::string Escaped(std::string_view text, Escaping how) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, how);
  return out;
}

}  // namespace support
