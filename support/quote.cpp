/*
 * Builds the quoted and bracketed pieces of message text, leaving the escaping rules to
 * AppendEscaped.
 */
#include "support/quote.h"

#include "support/escape.h"

namespace support {

std::string Quote(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  AppendEscaped(out, text, Escaping::kQuotedValue);
  out.push_back('"');
  return out;
}

std::string BackquoteOrQuote(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const int len = DecodeUTF8(text, i, &cp);
    // One unsuitable code point sends the whole text to Quote. Tab is the one control character
    // allowed through; U+FEFF, though valid UTF-8, is not.
    if (len == 0 || cp == '`' || cp == 0xfeff || (cp < 0x20 && cp != '\t') || cp == 0x7f) return Quote(text);
    i += len;
  }
  return "`" + std::string(text) + "`";
}

std::string JoinBracketed(const std::vector<std::string>& items) {
  // Items go in as they are, unquoted; an empty list gives "[]".
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(' ');
    out += items[i];
  }
  out.push_back(']');
  return out;
}

}  // namespace support
