// Runs a program the operator named to hand the tool a secret: from a
// descriptor the caller opened and checked (what was checked is what runs),
// without a shell, in a process group of its own that is killed with it,
// with its answer read to a cap and a time limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace support {

struct HelperRun {
  int fd = -1;                    // the program, open for reading
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value"
  std::string input;              // its standard input, then end of file
  std::chrono::milliseconds timeout{10000};
  std::size_t max_output = 64 * 1024;
};

struct HelperResult {
  enum class Outcome {
    kExited,     // `status` is its exit status
    kSignalled,  // `status` is the signal
    kTimedOut,   // killed, with its group, at the time limit
    kTooLarge,   // killed, with its group, once it printed more than the cap
    kCannotRun,  // `why` says why (the system's text)
  };
  Outcome outcome = Outcome::kCannotRun;
  int status = 0;
  std::string output;  // its standard output; its standard error is ours
  std::string why;
};

HelperResult RunHelper(const HelperRun& run);

}  // namespace support
