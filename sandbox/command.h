// The command line of quorctl-sandbox: its texts and flags, apart from its
// main so that the manual page generator reads the very same command.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sandbox/server.h"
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
  bool client_certs = false;
  // Misbehaviour for tests and benches of clients (hidden flags).
  std::string fail_share = "0";
  std::string fail_requests;
  bool fail_once = false;
  std::string fail_status = "503";
  std::string retry_after;
  std::string delay = "0";
  std::string delay_jitter = "0";
  std::string close_after = "0";
  bool close_quietly = false;
  std::string hang_up_every = "0";
  std::string hang_up_share = "0";
  std::string preload = "0";
  std::string preload_ids;
};

// The server options the command line asks for, all but the tokens.
support::Result<ServerOptions> ReadServerOptions(const Options& options);

// The root command, bound to `options`; `serve` runs once they are read.
std::unique_ptr<support::cli::Command> NewSandboxCommand(Options& options,
                                                         std::function<support::Error(const Options&)> serve);

}  // namespace sandbox
