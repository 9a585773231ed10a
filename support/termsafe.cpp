#include "support/termsafe.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>

#include "support/goquote.h"
#include "support/text.h"

namespace support {

namespace {

bool NeedsEscape(char32_t cp, bool keep_newline) {
  return (cp < 0x20 && cp != '\t' && (cp != '\n' || !keep_newline)) || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}


void AppendEscaped(std::string& out, const char* prefix, char32_t value, int digits) {
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexLower[(value >> shift) & 0xF];
}

// Visits each code point (or invalid byte, as len == 0) until `visit` says stop;
// returns the offset reached.
template <class Visit>
std::size_t Scan(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const int len = DecodeUTF8(text, pos, &cp);
    if (!visit(pos, len, cp)) break;
    pos += len == 0 ? 1 : static_cast<std::size_t>(len);
  }
  return pos;
}

}  // namespace

std::size_t FindInvalidUTF8(std::string_view text) {
  const std::size_t pos = Scan(text, [](std::size_t, int len, char32_t) { return len != 0; });
  return pos == text.size() ? std::string_view::npos : pos;
}

std::size_t CodePointCount(std::string_view text) {
  std::size_t count = 0;
  Scan(text, [&](std::size_t, int, char32_t) { return ++count; });
  return count;
}

namespace {

// A locale object of our own: widths are looked up under it on this thread
// only, and the process locale never changes.
locale_t Utf8Ctype() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  // Plain ASCII, the usual case, needs no lookup.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return text.size();
  }
  const locale_t utf8 = Utf8Ctype();
  if (utf8 == static_cast<locale_t>(0)) return CodePointCount(text);
  const locale_t previous = uselocale(utf8);
  std::size_t width = 0;
  Scan(text, [&](std::size_t, int len, char32_t cp) {
    // What has no width of its own (a control character, a code point not
    // yet assigned, a stray byte) counts as one column.
    const int w = len == 0 ? 1 : wcwidth(static_cast<wchar_t>(cp));
    width += w < 0 ? 1 : static_cast<std::size_t>(w);
    return true;
  });
  uselocale(previous);
  return width;
}

namespace {

std::string Escaped(std::string_view text, bool keep_newline) {
  // Most texts need nothing escaped: hand them back untouched.
  const std::size_t first =
      Scan(text, [&](std::size_t, int len, char32_t cp) { return len != 0 && !NeedsEscape(cp, keep_newline); });
  if (first == text.size()) return std::string(text);

  std::string out(text.substr(0, first));
  out.reserve(text.size() + 16);
  Scan(text.substr(first), [&](std::size_t pos, int len, char32_t cp) {
    const std::string_view rest = text.substr(first);
    if (len == 0) {
      AppendEscaped(out, "\\x", static_cast<unsigned char>(rest[pos]), 2);
    } else if (!NeedsEscape(cp, keep_newline)) {
      out.append(rest.substr(pos, len));
    } else if (cp == '\n') {
      out += "\\n";
    } else {
      AppendEscaped(out, cp < 0x80 ? "\\x" : "\\u", cp, cp < 0x80 ? 2 : 4);
    }
    return true;
  });
  return out;
}

}  // namespace

std::string TerminalSafe(std::string_view text) { return Escaped(text, true); }

std::string TerminalSafeLine(std::string_view text) { return Escaped(text, false); }

}  // namespace support
