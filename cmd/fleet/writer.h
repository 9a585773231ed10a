// What a fleet run shows: the results on standard output in input order, the
// progress line on a terminal, and the summary. Only the scheduler's writing
// thread calls it. Standard error is shared through one SharedStderr: the
// progress line, the trace blocks of the workers and the summary all go
// through it, so a redraw never lands inside a trace block and nothing is
// written over the progress line. Each result is flushed on its own, so the
// first failed write names the last line that reached standard output.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "cmd/app.h"
#include "cmd/fleet/input.h"
#include "cmd/fleet/runner.h"
#include "support/stop.h"

namespace cmd {

using FleetClock = std::chrono::steady_clock;

// The progress line is redrawn at most this often.
inline constexpr std::chrono::milliseconds kProgressRedrawInterval{100};

// Why a run stopped before its input ended (kNone: it did not).
using StopReason = support::StopReason;

// A line that ran, with what it printed.
struct FinishedLine {
  InputLine line;
  LineResult result;
};

// How a run ended, as its exit status sees it.
struct RunOutcome {
  bool declined = false;  // the question got another answer than the command's name
  std::int64_t failed_lines = 0;
  bool input_failed = false;   // the input could not be read to its end
  bool failed_file = false;    // --failed could not be written
  StopReason stopped = StopReason::kNone;
};

// The one place a fleet run's exit status is decided: 130 when interrupted;
// else 1 when it was declined, a line failed, the input or --failed broke, or
// its budget or a failed write stopped it; else 0.
int FleetExitStatus(const RunOutcome& outcome);

// How the run ended, for the summary.
struct RunEnd {
  StopReason stopped = StopReason::kNone;
  support::Error input_failure;  // reading the input ended early
  std::int64_t retries = 0;
  support::Error failed_file;    // writing --failed ended early
};

class OrderedWriter {
 public:
  // `total`: the lines that will run, when known (a regular file); `skip`:
  // the --skip given, the point to resume from until a line is written.
  OrderedWriter(App& app, std::optional<std::int64_t> total, std::int64_t skip);

  SharedStderr& Stderr() { return stderr_; }

  // Called with each result as it is written, in input order (may be empty).
  std::function<void(const FinishedLine&)> on_written;
  // A dry run's summary counts what would be sent and what would fail.
  bool dry_run = false;

  // Writes the results, which continue the input order, erasing the progress
  // line first when standard output shares its terminal. False once standard
  // output failed: that result and every later one are not written.
  bool Write(const std::vector<FinishedLine>& ready);
  // Redraws the progress line on a terminal, at most every kProgressRedrawInterval.
  void DrawProgress();
  // The summary on standard error; what it tells of the run.
  RunOutcome Summary(const RunEnd& end);

 private:
  App& app_;
  const std::optional<std::int64_t> total_;
  const FleetClock::time_point start_;  // the rate and the elapsed time count from here
  SharedStderr stderr_;
  std::int64_t written_ = 0;
  std::int64_t failed_ = 0;
  std::int64_t resume_skip_;
  bool output_failed_ = false;
  FleetClock::time_point last_draw_{};
};

}  // namespace cmd
