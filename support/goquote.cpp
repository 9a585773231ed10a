/*
 * Renders text as a quoted literal for display, decoding it one code point at a time and choosing
 * for each between the raw bytes and an escape. Bytes that do not decode are escaped singly, so
 * any input gives a result. The backquoted form is tried by scanning the whole text first and
 * falls back to the double-quoted one.
 */
#include "support/goquote.h"

#include "support/text.h"

namespace support {
namespace {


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
  // The mask ignores the plane and the lowest bit, so it catches U+FFFE and U+FFFF as well as
  // U+1FFFE and U+1FFFF.
  if ((cp & 0xfffe) == 0xfffe) return false;  // noncharacters
  return true;
}

void AppendHex(std::string& out, char32_t v, int digits) {
  // Goes from the highest digit down, which keeps leading zeros: 0x85 with 4 digits gives 0085.
  // Bits above the requested digits are lost, so callers pick a width that fits.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHexLower[(v >> shift) & 0xf]);
}

}  // namespace

// The index must lie inside the text, and *cp is left untouched when 0 is returned.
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
  // The minimum refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs in
  // a single byte.
  if (v < min || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return 0;
  *cp = v;
  return len;
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const int len = DecodeUTF8(text, i, &cp);
    if (len == 0) {
      // Only one byte is consumed, so a valid sequence right after a broken one is still decoded.
      const auto b = static_cast<unsigned char>(text[i]);
      out += "\\x";
      AppendHex(out, b, 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (IsPrintable(cp)) {
          out.append(text.substr(i, len));
        } else if (cp < 0x80) {
          out += "\\x";
          AppendHex(out, cp, 2);
        } else if (cp < 0x10000) {
          out += "\\u";
          AppendHex(out, cp, 4);
        } else {
          out += "\\U";
          AppendHex(out, cp, 8);
        }
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

std::string QuoteBackquoteIfPossible(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const int len = DecodeUTF8(text, i, &cp);
    // Nothing can be escaped between backquotes, so one unsuitable code point sends the whole text
    // to Quote. Tabs, backslashes and double quotes stay as they are.
    if (len == 0 || cp == '`' || cp == 0xfeff || (cp < 0x20 && cp != '\t') || cp == 0x7f) return Quote(text);
    i += len;
  }
  return "`" + std::string(text) + "`";
}

// Items are not quoted here, so one holding a blank looks like two; no items give "[]".
std::string JoinBracketed(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(' ');
    out += items[i];
  }
  out.push_back(']');
  return out;
}

}  // namespace support
