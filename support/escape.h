// UTF-8 decoding and every escaping of text the tool writes: one decoder, and
// one policy per place a hostile text could do harm, named for what it
// protects. Callers pick a policy; none escapes bytes on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// Decodes one UTF-8 code point at s[i]; returns its length (0 when the bytes
// there are not well-formed UTF-8: overlong forms, surrogates and code points
// past U+10FFFF included) and stores the code point in *cp.
int DecodeUTF8(std::string_view s, std::size_t i, char32_t* cp);

// Offset of the first byte that is not well-formed UTF-8, or npos.
std::size_t FindInvalidUTF8(std::string_view text);

// Number of code points, an invalid byte counting as one.
std::size_t CodePointCount(std::string_view text);

// The first code point boundary at or past `offset` (an invalid byte being a
// code point of its own), or the size of the text.
std::size_t CodePointBoundary(std::string_view text, std::size_t offset);

// Character classes of the C library's UTF-8 locale, the data terminals and
// other programs on the system use too. The locale is an object of our own:
// the process locale never changes. Without that locale no code point past
// ASCII is a letter and every one is one column wide.
bool IsUnicodeLetter(char32_t cp);
bool IsUnicodeLetterOrDigit(char32_t cp);
// Columns a terminal gives the code point; -1 for one with no width of its own.
int CodePointWidth(char32_t cp);

enum class Escaping {
  // The inside of a JSON string literal in a document: " \ and C0 controls
  // escaped (\n, \u001b), each byte that is not UTF-8 replaced by U+FFFD.
  kJsonLiteral,
  // The inside of a JSON string literal printed on a terminal: as
  // kJsonLiteral, and DEL and the C1 controls escaped too (\u007f, \u009b);
  // ill-formed UTF-8 replaced by one U+FFFD per maximal ill-formed part, as
  // the JSON library does.
  kJsonForTerminal,
  // Server text on a terminal: C0 controls but tab and line feed, DEL and C1
  // escaped ("\x1b", "\x7f", "\u009b"), each invalid byte as "\xNN";
  // everything else, backslashes included, unchanged.
  kTerminalText,
  // As kTerminalText for a field shown on one line: a line feed is "\n" too.
  kTerminalLine,
  // A value quoted in the tool's own messages: " \ and the controls with
  // backslash escapes (\n, \a, \x1b), code points a terminal shows no glyph
  // for as \uNNNN or \UNNNNNNNN, invalid bytes as \xNN.
  kQuotedValue,
  // An excerpt of sent text in an error message: " and \ with a backslash,
  // C0 controls, DEL and invalid bytes as \xNN, the rest unchanged.
  kMessageExcerpt,
  // A message of a library that may quote raw input: every byte outside
  // printable ASCII as \xNN, UTF-8 or not.
  kAsciiOnly,
};

// Appends `text` written under the policy.
void AppendEscaped(std::string& out, std::string_view text, Escaping how);
std::string Escaped(std::string_view text, Escaping how);

}  // namespace support
