// The command line of quorctl-sandbox: its texts and flags, apart from its
// main so that the manual page generator reads the very same command.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/cli.h"

namespace sandbox {

// What the command line gave.
struct Options {
  std::string port = "0";
  std::string base_path;
  std::string write_config;
  bool overwrite = false;
  std::string cert_file;
  std::string key_file;
  std::string ca_file;
};

// The root command, bound to `options`; `serve` runs once they are read.
std::unique_ptr<support::cli::Command> NewSandboxCommand(Options& options,
                                                         std::function<support::Error(const Options&)> serve);

}  // namespace sandbox
