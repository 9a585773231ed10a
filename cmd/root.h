// The root command and the program entry.
#pragma once

#include <string>
#include <vector>

#include "cmd/context.h"

namespace cmd {

// Runs one command line (without the program name) in the given world and
// returns the exit status: 0, or 255 when a hook returned an error.
int Run(Context& ctx, const std::vector<std::string>& args);

// The process entry: the real streams, environment and working directory.
int Execute(int argc, char** argv);

}  // namespace cmd
