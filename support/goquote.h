// Quoting in the style the tool's texts use for %q and %#v: a double-quoted
// literal with backslash escapes, printable Unicode kept as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

// "text" with \" \\ \a \b \f \n \r \t \v, \xNN for other control bytes and
// invalid UTF-8, \uNNNN / \UNNNNNNNN for non-printable code points.
std::string Quote(std::string_view text);

// The same text in back quotes when it can be written so (no back quote, no
// control character, valid UTF-8), else Quote(text).
std::string QuoteBackquoteIfPossible(std::string_view text);

// "[a b c]": a list written the way the tool shows lists inside its texts.
std::string JoinBracketed(const std::vector<std::string>& items);

// Decodes one UTF-8 code point at s[i]; returns its length (0 when the bytes
// there are not valid UTF-8) and stores the code point in *cp.
int DecodeUTF8(std::string_view s, std::size_t i, char32_t* cp);

}  // namespace support
