// Reader of HCL (version 1) configuration files into the shared configuration
// tree.
#pragma once

#include <string_view>

#include "support/config_tree.h"
#include "support/error.h"

namespace support::config {

// Accepts:
//   key = value            values: "strings", heredocs, numbers, true, false,
//                          null, [lists], { objects }
//   key { ... }            a block: the same as key = { ... }
//   key "label" { ... }    labels nest: {key: {label: {...}}}; labels come
//                          only before a block ("key label = ..." is refused)
// Keys are identifiers (a letter, then letters, digits, '_', '-', '.'; letters
// beyond ASCII included) or quoted strings; entries may be separated by
// commas; comments are #, // and /* */. A block met twice merges into one map.
//
// Strings stay on one line. Escapes: \a \b \f \n \r \t \v \\ \" , \xNN and
// octal \NNN (one byte each; the string must still be UTF-8), \uNNNN and
// \UNNNNNNNN. An interpolation ${...} is kept as written, escapes and quotes
// inside it included, up to its matching brace.
//
// Heredocs: <<ID, lines, then ID alone on a line (blanks before it allowed).
// With <<-ID the blanks before the closing ID are removed from every line,
// unless some line does not start with them; then nothing is removed.
//
// Numbers: decimal integers and floats, 0x hexadecimal and 0-led octal
// integers, each with an optional '-'.
Result<Value> ParseHcl(std::string_view text);

}  // namespace support::config
