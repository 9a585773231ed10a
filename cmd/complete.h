// The hidden entry point of the shell completion scripts:
//   __complete environments [--config FILE]
// prints the environment names (the profiles) of the configuration file that
// the tool would read, found the same way, one per line. It needs no profile,
// prints nothing else on standard output and makes no request.
#pragma once

#include <memory>

#include "cmd/context.h"
#include "support/cli.h"

namespace cmd {

// Hidden, and run without the tool's start-up (no "Using config file:").
std::unique_ptr<support::cli::Command> NewCompleteCommand(const Context& ctx);

// The entry of the completion helper, a program that runs only that command
// ("quorctl-complete environments ...") and so starts without the HTTP stack.
int ExecuteCompletion(int argc, char** argv);

}  // namespace cmd
