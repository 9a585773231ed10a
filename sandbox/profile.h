// The quorctl configuration that points at a running sandbox.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/files.h"
#include "sandbox/store.h"
#include "support/error.h"

namespace sandbox {

// One profile of a YAML configuration: `name` with `dsn` and the three tokens.
// The values are written unquoted, so none may hold what YAML reads otherwise.
std::string ProfileEntry(std::string_view name, const std::string& dsn, const Tokens& tokens);

// A YAML configuration whose "development" profile has the sandbox's URL as
// "dsn" and its three tokens.
std::string ProfileYaml(const std::string& url, const Tokens& tokens);

// Writes ProfileYaml to `path` with mode 0600; an existing file is refused
// unless `existing` says to replace it.
support::Error WriteProfile(const std::string& path, const std::string& url, const Tokens& tokens,
                            Existing existing);

}  // namespace sandbox
