// The root command and the program entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmd/app.h"
#include "cmd/context.h"
#include "support/cli.h"

namespace cmd {

// The whole command tree of the tool, bound to one run's state; also read by
// the generators of the manual pages and completion scripts.
std::unique_ptr<support::cli::Command> NewRootCommand(App& app);

// Runs one command line (without the program name) in the given world and
// returns the exit status: 0, or 255 when a hook returned an error.
int Run(Context& ctx, const std::vector<std::string>& args);

// The process entry: the real streams, environment and working directory.
int Execute(int argc, char** argv);

}  // namespace cmd
