#pragma once

namespace cmd {
// Runs the command line of the process and returns its exit status.
int Execute(int argc, char** argv);
}  // namespace cmd
