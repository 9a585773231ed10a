// Masked input of a secret: from a terminal without echo, else one line of
// the input stream.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "support/error.h"

namespace support {

inline constexpr std::size_t kMaxPasswordBytes = 512;

// Reads one secret line.
//
// Not a terminal: from `in` up to the first "\n" (a "\r" before it is
// dropped); input that ends first gives what was read, or the error "EOF"
// (EndOfInput()) when that is nothing.
//
// Terminal (`is_terminal`, `fd` the terminal behind `in`): echo, canonical
// mode and signal keys are switched off and bytes are read from `fd` one at a
// time: Enter ends the line, Backspace/DEL removes the last character, Ctrl-C
// gives "interrupted", Ctrl-D on an empty line "EOF". Nothing is echoed; when
// reading ends, also on failure, "\n" is written to `out`. The terminal's
// settings come back on every way out, including SIGINT, SIGTERM, SIGHUP and
// SIGQUIT arriving while reading (those then end the process as they would
// have).
//
// Either way more than kMaxPasswordBytes bytes give
// "maximum byte limit (512) exceeded".
Result<std::string> ReadPassword(int fd, std::istream& in, std::ostream& out, bool is_terminal);

}  // namespace support
