#include "sandbox/command.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "sandbox/ranges.h"
#include "sandbox/wire.h"
#include "support/text.h"

namespace sandbox {
namespace {

// Hidden flags are described to the user only here, so a change to one of them, or to its default
// in Options, has to be carried over by hand. The raw string keeps its line breaks and indentation
// exactly as typed.
constexpr const char* kLongHelp = R"(quorctl-sandbox serves the appliance API on 127.0.0.1 over HTTPS, with all
state in memory, so quorctl and scripts around it can be tried without a real
service. It runs until it gets SIGINT (Ctrl-C) or SIGTERM.

On start it makes a throw-away CA and a certificate for 127.0.0.1 and
localhost in a private temporary directory (removed when it stops), unless
--cert, --key and --ca name files to use, and fresh random admin, superadmin
and manufacturer tokens. It then prints, one per line on standard output:
  url=https://127.0.0.1:PORT   the service address (the profile's dsn)
  ca=PATH                      the CA to trust (the profile's cafile)
  config=PATH                  with --write-config: the profile written

--write-config PATH writes a quorctl configuration (mode 0600) whose
"development" profile holds the URL, the three tokens and the CA as its
cafile; an existing file is left alone unless --overwrite is given. The
tokens are not shown anywhere else.

--client-certs makes the sandbox ask every client for a certificate its CA
signed and refuse a handshake without one; with --write-config it writes such
a certificate and its key (mode 0600) beside the profile, as PATH.client.pem
and PATH.client-key.pem, and names them as the profile's clientcert and
clientkey.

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
      log N hours into the past, as if that much time had passed.
  GET /_sandbox/stats   (admin token) what was served since the start or the
      last DELETE /_sandbox/stats: connections accepted, used for API
      requests, open and most open at once, and a record of each of the last
      100,000 API requests (arrival number, connection number, method, target,
      status, whether it was failed on purpose, and when it arrived and was
      answered, in microseconds of CLOCK_MONOTONIC). Requests under
      /_sandbox/ are not counted.

For tests and benches of clients, hidden options make it misbehave; none of
them touches /_sandbox/:
  --fail-share F          fail this share (0 to 1) of API requests at random
  --fail-requests N[-M]   fail the N-th (to M-th) API request, by arrival
  --fail-once             fail the first request of each method and target
  --fail-status S         the status of those failures (default 503)
  --retry-after VALUE     send "Retry-After: VALUE" with each failure
  --delay MS              hold every API answer back MS milliseconds,
  --delay-jitter MS       plus a random 0 to MS more
  --close-after N         close each connection after N requests, saying so
  --close-quietly         with --close-after: without saying so
  --hang-up-every N       serve every N-th API request, by arrival, then close
                          its connection without the answer
  --hang-up-share F       do so with this share (0 to 1) of them, at random
  --preload N             register N appliances before serving, with the IDs
                          00000000-0000-4000-8000-000000000001 onwards
  --preload-ids PATH      write their IDs to PATH, one a line
A failure leaves no trace in the state or the audit log; arrival numbers and
which targets failed once start over with DELETE /_sandbox/stats.)";

// "N" or "N-M" into [from, to].
support::Error ReadRange(const std::string& text, std::uint64_t& from, std::uint64_t& to) {
  // No text means no range: `from` and `to` keep what the caller had, which in ReadServerOptions
  // is 0 and 0, the pair that matches no request.
  if (text.empty()) return nullptr;
  const std::size_t dash = text.find('-');
  // Without a dash, `dash` is npos and substr(0, npos) yields the whole text, so "7" is read here
  // in full, while "3-5" gives "3".
  const auto first = support::ParseBoundedDecimal(std::string_view(text).substr(0, dash), 1, INT64_MAX);
  // A lone number is both ends of the range: "7" becomes 7 to 7.
  const auto last = dash == std::string::npos ? first : support::ParseBoundedDecimal(std::string_view(text).substr(dash + 1), 1, INT64_MAX);
  // Equal ends pass and a reversed range such as "5-3" is refused. The outputs are written only
  // after this check, so a refused text leaves them as they were.
  if (!first || !last || *last < *first) {
    return BadFailRequests(text);
  }
  // Both values lie between 1 and INT64_MAX, so the change to unsigned keeps them unchanged.
  from = static_cast<std::uint64_t>(*first);
  to = static_cast<std::uint64_t>(*last);
  return nullptr;
}

support::Error ReadShare(const std::string& text, double& share, const FlagRange& range = kFailShareRange) {
  char* end = nullptr;
  share = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(share) || share < range.min ||
      share > range.max) {
    return OutOfRange(range, text);
  }
  return nullptr;
}

// Adds a flag only --help of this text mentions.
template <typename T>
void Hidden(support::cli::FlagSet& flags, T* target, const std::string& name, const std::string& usage) {
  // The branch is chosen at compile time because each call fits only one target type; with a plain
  // `if`, both would have to compile for every T.
  if constexpr (std::is_same_v<T, bool>) {
    flags.Bool(target, name, 0, false, usage);
  } else {
    // The field's current value serves as the default, so the initialisers in Options decide it:
    // --fail-status starts from "503" without repeating that here.
    flags.String(target, name, *target, usage);
  }
  // Marks the last flag in the list, taken to be the one just added, so nothing may be registered
  // between the two steps.
  flags.All().back()->hidden = true;
}

}  // namespace

support::Result<ServerOptions> ReadServerOptions(const Options& options) {
  ServerOptions out{
      .tokens = {},
      .port = 0,
      .base_path = options.base_path,
      .cert_file = options.cert_file,
      .key_file = options.key_file,
      .ca_file = options.ca_file,
      .client_certs = options.client_certs,
  };
  FaultOptions& faults = out.faults;
  std::int64_t port = 0, status = 0, delay = 0, jitter = 0, close_after = 0, hang_up_every = 0, preload = 0;
  const struct {
    const FlagRange& range;
    const std::string& text;
    std::int64_t& value;
  } numbers[] = {
      {kPortRange, options.port, port},
      {kFailStatusRange, options.fail_status, status},
      {kDelayRange, options.delay, delay},
      {kDelayJitterRange, options.delay_jitter, jitter},
      {kCloseAfterRange, options.close_after, close_after},
      {kHangUpEveryRange, options.hang_up_every, hang_up_every},
      {kPreloadRange, options.preload, preload},
  };
  for (const auto& n : numbers) {
    const auto value = support::ParseBoundedDecimal(n.text, n.range.min, n.range.max);
    if (!value) return OutOfRange(n.range, n.text);
    n.value = *value;
  }
  out.port = static_cast<int>(port);
  out.preload = static_cast<std::size_t>(preload);
  if (auto err = ReadShare(options.fail_share, faults.fail_share)) return err;
  if (auto err = ReadRange(options.fail_requests, faults.fail_from, faults.fail_to)) return err;
  faults.fail_once = options.fail_once;
  faults.fail_status = static_cast<int>(status);
  faults.retry_after = options.retry_after;
  faults.delay = std::chrono::milliseconds(delay);
  faults.delay_jitter = std::chrono::milliseconds(jitter);
  faults.close_after = static_cast<std::size_t>(close_after);
  faults.close_quietly = options.close_quietly;
  faults.hang_up_every = static_cast<std::uint64_t>(hang_up_every);
  if (auto err = ReadShare(options.hang_up_share, faults.hang_up_share, kHangUpShareRange)) return err;
  if (faults.close_quietly && faults.close_after == 0) return support::NewError("--close-quietly needs --close-after");
  if (!options.preload_ids.empty() && preload == 0) return support::NewError("--preload-ids needs --preload");
  return out;
}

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
  flags.Bool(&options.client_certs, "client-certs", 0, false,
             "Ask clients for a certificate; --write-config writes one beside the profile.");
  flags.String(&options.cert_file, "cert", "", "Server certificate (PEM chain) to use instead of a throw-away one.");
  flags.String(&options.key_file, "key", "", "Private key of --cert.");
  flags.String(&options.ca_file, "ca", "", "CA file that clients should trust for --cert; printed as ca=.");
  Hidden(flags, &options.fail_share, "fail-share", "Fail this share (0 to 1) of API requests at random.");
  Hidden(flags, &options.fail_requests, "fail-requests", "Fail the N-th (to M-th) API request: N or N-M.");
  Hidden(flags, &options.fail_once, "fail-once", "Fail the first request of each method and target.");
  Hidden(flags, &options.fail_status, "fail-status", "The status of the failures.");
  Hidden(flags, &options.retry_after, "retry-after", "The Retry-After value sent with each failure.");
  Hidden(flags, &options.delay, "delay", "Hold every API answer back this many milliseconds.");
  Hidden(flags, &options.delay_jitter, "delay-jitter", "And a random 0 to this many milliseconds more.");
  Hidden(flags, &options.close_after, "close-after", "Close each connection after this many requests.");
  Hidden(flags, &options.close_quietly, "close-quietly", "With --close-after: close without saying so.");
  Hidden(flags, &options.hang_up_every, "hang-up-every", "Serve every N-th API request, then close without the answer.");
  Hidden(flags, &options.hang_up_share, "hang-up-share", "Do so with this share (0 to 1) of API requests, at random.");
  Hidden(flags, &options.preload, "preload", "Register this many appliances before serving.");
  Hidden(flags, &options.preload_ids, "preload-ids", "Write the preloaded appliances' IDs to this file.");
  root->run = [&options, serve = std::move(serve)](support::cli::Command&,
                                                   const std::vector<std::string>& args) -> support::Error {
    if (!args.empty()) return support::NewError("unexpected argument '" + args.front() + "'");
    return serve(options);
  };
  return root;
}

}  // namespace sandbox
