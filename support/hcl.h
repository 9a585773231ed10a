// Reader of HCL configuration files (the common subset) into the shared
// configuration tree.
#pragma once

#include <string_view>

#include "support/config_tree.h"
#include "support/error.h"

namespace support::config {

// Accepts:
//   key = value            values: "strings" with \" \\ \n \r \t \uXXXX \UXXXXXXXX
//                          escapes, heredocs (<<ID / <<-ID), numbers, true,
//                          false, null, [lists], { objects }
//   key { ... }            a block: the same as key = { ... }
//   key "label" { ... }    labels nest: {key: {label: {...}}}
// Keys are identifiers (letters, digits, '_', '-', '.') or quoted strings;
// entries may be separated by commas; comments are #, // and /* */. A block
// met twice merges into one map.
Result<Value> ParseHcl(std::string_view text);

}  // namespace support::config
