// The quoting the tool's texts put around a value they name: a double-quoted
// literal with backslash escapes, printable Unicode kept as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

// "text" written under Escaping::kQuotedValue (support/escape.h): \" \\ \a \b
// \f \n \r \t \v, \xNN for other control bytes and invalid UTF-8,
// \uNNNN / \UNNNNNNNN for non-printable code points.
std::string Quote(std::string_view text);

// The same text in back quotes when it can be written so (no back quote, no
// control character, valid UTF-8), else Quote(text).
std::string BackquoteOrQuote(std::string_view text);

// "[a b c]": a list written the way the tool shows lists inside its texts.
std::string JoinBracketed(const std::vector<std::string>& items);

}  // namespace support
