// Reader of key/value property files into the shared configuration tree.
#pragma once

#include <string_view>

#include "support/config_tree.h"
#include "support/error.h"

namespace support::config {

// Lines of "key=value", "key: value" or "key value"; leading blanks ignored;
// lines starting with '#' or '!' are comments; a line ending in an odd number
// of backslashes continues on the next line (whose leading blanks are
// dropped). Escapes \t \n \r \f \uXXXX (surrogate pairs combined), and a
// backslash before any other character stands for that character. Dots in a
// key nest: "development.dsn=x" gives {development: {dsn: x}}.
Result<Value> ParseProperties(std::string_view text);

}  // namespace support::config
