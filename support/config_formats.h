// Readers of the configuration formats served by libraries. Each turns a
// whole file's text into the shared tree (see config_tree.h) or gives the
// parser's message ("line L, column C: ..." where the library reports one).
// Library exceptions stop here.
#pragma once

#include <string_view>

#include "support/config_tree.h"
#include "support/error.h"

namespace support::config {

Result<Value> ParseJson(std::string_view text);
Result<Value> ParseToml(std::string_view text);
Result<Value> ParseYaml(std::string_view text);  // first document only

}  // namespace support::config
