// Where the tool's configuration comes from, defined once for the start-up of
// every command and for the completion entry point, so both read the same file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cmd/context.h"

namespace support::cli {
struct Flag;
}
namespace support::config {
class Reader;
}

namespace cmd {

// The base name searched for, first in $HOME, then in the working directory.
inline constexpr const char* kConfigName = ".quorctl";

// A non-empty environment variable, through the run's world.
std::optional<std::string> Variable(const Context& ctx, const char* name);

// The file that the --config flag names, or QUORCTL_CONFIG when the command
// line does not give the flag; empty: search.
std::string ConfigFile(const Context& ctx, const support::cli::Flag& config);

// The reader of the tool's configuration, not yet read: `file` when not
// empty, else the search; environment overrides are on.
std::unique_ptr<support::config::Reader> NewConfigReader(const Context& ctx, const std::string& file);

}  // namespace cmd
