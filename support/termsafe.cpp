#include "support/termsafe.h"

#include <algorithm>

namespace support {

std::size_t DisplayWidth(std::string_view text) {
  // Plain ASCII, the usual case, needs no lookup.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return text.size();
  }
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const int len = DecodeUTF8(text, i, &cp);
    // What has no width of its own (a control character, a code point not
    // yet assigned, a stray byte) counts as one column.
    const int w = len == 0 ? 1 : CodePointWidth(cp);
    width += w < 0 ? 1 : static_cast<std::size_t>(w);
    i += len == 0 ? 1 : static_cast<std::size_t>(len);
  }
  return width;
}

std::string TerminalSafe(std::string_view text) { return Escaped(text, Escaping::kTerminalText); }

std::string TerminalSafeLine(std::string_view text) { return Escaped(text, Escaping::kTerminalLine); }

}  // namespace support
