#include "sandbox/command.h"

#include <vector>

namespace sandbox {
namespace {

constexpr const char* kLongHelp = R"(quorctl-sandbox serves the appliance API on 127.0.0.1 over HTTPS, with all
state in memory, so quorctl and scripts around it can be tried without a real
service. It runs until it gets SIGINT (Ctrl-C) or SIGTERM.

On start it makes a throw-away CA and a certificate for 127.0.0.1 and
localhost in a private temporary directory (removed when it stops), unless
--cert, --key and --ca name files to use, and fresh random admin, superadmin
and manufacturer tokens. It then prints, one per line on standard output:
  url=https://127.0.0.1:PORT   the service address (the profile's dsn)
  ca=PATH                      the CA to trust (SSL_CERT_FILE=PATH)
  config=PATH                  with --write-config: the profile written

--write-config PATH writes a quorctl configuration (mode 0600) whose
"development" profile holds the URL and the three tokens; an existing file is
left alone unless --overwrite is given. The tokens are not shown anywhere else.

What it does like the real service: every endpoint with its documented
answers, JSON:API documents and error bodies; the admin, superadmin and
manufacturer tokens where quorctl sends them; one token per appliance, issued
at registration and replaced by a token reset; deregistration only within 24
hours of registration; passphrases generated from a CSPRNG; an IP whitelist
that, while the ACL is enabled, also limits where an appliance's own token may
be used from; a disabled appliance's own token is refused; an audit log of
the calls on each appliance, 25 entries a page.

Sandbox only:
  POST /_sandbox/appliances/{guid}/age?hours=N   (admin token; or the body
      {"hours": N}) moves the appliance's registration, passphrases and audit
      log N hours into the past, as if that much time had passed.)";

}  // namespace

std::unique_ptr<support::cli::Command> NewSandboxCommand(Options& options,
                                                         std::function<support::Error(const Options&)> serve) {
  auto root = std::make_unique<support::cli::Command>();
  root->use = "quorctl-sandbox";
  root->short_help = "A local, in-memory appliance API for trying quorctl.";
  root->long_help = kLongHelp;
  root->example = "  quorctl-sandbox --write-config ~/.quorctl.yaml";
  auto& flags = root->Flags();
  flags.String(&options.port, "port", "0", "Port to listen on at 127.0.0.1; 0 picks a free one.");
  flags.String(&options.base_path, "base-path", "", "Serve the API under this path, e.g. /alpha.");
  flags.String(&options.write_config, "write-config", "",
               "Write a quorctl configuration for this sandbox to this file (mode 0600).");
  flags.Bool(&options.overwrite, "overwrite", 0, false, "Let --write-config replace an existing file.");
  flags.String(&options.cert_file, "cert", "", "Server certificate (PEM chain) to use instead of a throw-away one.");
  flags.String(&options.key_file, "key", "", "Private key of --cert.");
  flags.String(&options.ca_file, "ca", "", "CA file that clients should trust for --cert; printed as ca=.");
  root->run = [&options, serve = std::move(serve)](support::cli::Command&,
                                                   const std::vector<std::string>& args) -> support::Error {
    if (!args.empty()) return support::NewError("unexpected argument '" + args.front() + "'");
    return serve(options);
  };
  return root;
}

}  // namespace sandbox
