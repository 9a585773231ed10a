// Fleet runs: one service command over every line of a file, in one process,
// with a few workers each keeping its connection, retries of what is safe to
// send again, results in input order, a summary and a point to resume from.
//
// The engine, one concern a file of this folder:
//   flags           the hidden flags, one table: adding, parsing, "needs --from"
//   input           the plan: which input lines run, read as they are consumed
//   runner          runs one line: the interface, and the real runner over the Service
//   writer          results in input order, the progress line and the summary
//   scheduler       the reader, the workers, the window and the stop between them
// and its brakes:
//   confirm         the question before a run that takes something away
//   dry_run         the runner that only looks each appliance up
//   failure_budget  --max-failures
//   failed_lines    --failed
//
// A connection promise: each worker keeps one connection for all its lines, so
// a run opens at most --parallel connections at a time (a connection the server
// closes is opened again), and the workers share TLS sessions, so every
// handshake after the first resumes one. Connections belong to the runner, not
// to the workers (ServiceLineRunner::ConnectionFor): a client that multiplexes
// requests over one connection would hand many workers the same one there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/skeleton.h"

namespace cmd {

// The hidden flags of every command that takes an appliance UUID, as typed.
struct FleetFlags {
  std::string from;      // FILE, or "-" for standard input; empty: one run
  std::string parallel;  // workers, each with one connection
  std::string retries;   // further attempts of a request that may be sent again
  std::string rate;      // requests a second over all workers
  std::string skip;      // input lines passed over, to resume
  bool yes = false;      // no question before a run that takes something away
  bool dry_run = false;  // look each appliance up instead of changing it
  std::string max_failures;  // N or N%: failed lines before no new line starts
  std::string failed;        // FILE that gets every failed line as it was read
};

inline constexpr int kDefaultParallel = 8;
inline constexpr int kMaxParallel = 64;
inline constexpr int kDefaultFleetRetries = 3;
inline constexpr int kMaxRetries = 10;

void AddFleetFlags(Command& command, FleetFlags& flags);

// Before a single run: the fleet flags need --from, and QUORCTL_RETRIES must
// be a count. Returns that count: the further attempts a single run may make,
// 0 when unset.
support::Result<int> SingleRunRetries(const App& app, const FleetFlags& flags);

struct FleetSettings;

// What was typed for a run with --from, checked before anything is read: no
// arguments besides the flags, and every fleet flag's value.
support::Result<FleetSettings> CheckFleetRun(const FleetFlags& flags, const std::vector<std::string>& args);

// Runs `row` once per line of --from. The summary goes to standard error; the
// exit status comes through `app` (1 when a line failed, the input could not
// be read to its end or standard output could not be written, 130
// interrupted). An unreadable file is returned as the command's error, before
// any line runs.
support::Error RunFleet(App& app, const ServiceCommand& row, const FleetSettings& settings,
                        const std::optional<std::string>& token);

}  // namespace cmd
