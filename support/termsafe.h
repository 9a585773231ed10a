// Text from the remote service is printed as sent, except what would steer
// the terminal: control characters and malformed UTF-8 are shown escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/escape.h"

namespace support {

// `text` with C0 controls other than tab and line feed, DEL and the C1 code
// points escaped ("\x1b", "\x7f", "\u009b"), and each byte that is not valid
// UTF-8 as "\xNN". Everything else, backslashes included, is unchanged
// (Escaping::kTerminalText).
std::string TerminalSafe(std::string_view text);

// As TerminalSafe, for a field printed on one line: a line feed is shown as
// "\n" too, so a sent text cannot start a line of its own
// (Escaping::kTerminalLine).
std::string TerminalSafeLine(std::string_view text);

// Columns a terminal gives `text` (one line, already made terminal-safe):
// East Asian wide and fullwidth characters take two, combining marks and
// zero-width characters none, everything else one, an invalid byte included.
// The widths are the C library's for its UTF-8 locale, the data terminals
// and other programs on the system use too; where that locale is missing,
// every code point counts as one.
std::size_t DisplayWidth(std::string_view text);

}  // namespace support
