// What a fleet run shows: the results on standard output in input order, the
// progress line on a terminal, and the summary. Only the scheduler's writing
// thread calls it. Standard error has one lock (StderrLock): the progress
// line, the trace blocks of the workers and the summary all take it, so a
// redraw never lands inside a trace block.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "cmd/app.h"
#include "cmd/fleet_input.h"
#include "cmd/fleet_runner.h"

namespace cmd {

using FleetClock = std::chrono::steady_clock;

// The progress line is redrawn at most this often.
inline constexpr std::chrono::milliseconds kProgressRedrawInterval{100};

// Why a run stopped before its input ended.
enum class StopReason {
  kNone,           // it did not: every line ran
  kInterrupted,    // SIGINT or SIGTERM
  kFailureBudget,  // more lines failed than --max-failures allows
};

// A line that ran, with what it printed.
struct FinishedLine {
  InputLine line;
  LineResult result;
};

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

  std::mutex& StderrLock() { return stderr_lock_; }

  // Called with each result as it is written, in input order (may be empty).
  std::function<void(const FinishedLine&)> on_written;
  // A dry run's summary counts what would be sent and what would fail.
  bool dry_run = false;

  // Writes the results, which continue the input order, erasing the progress
  // line first when standard output shares its terminal.
  void Write(const std::vector<FinishedLine>& ready);
  // Redraws the progress line on a terminal, at most every kProgressRedrawInterval.
  void DrawProgress();
  // The summary on standard error, and the exit status through the App.
  void Summary(const RunEnd& end);

  std::int64_t written() const { return written_; }
  std::int64_t failed() const { return failed_; }
  // The --skip that resumes after the last line written.
  std::int64_t resume_skip() const { return resume_skip_; }

 private:
  void EraseProgress();  // with the lock held

  App& app_;
  const std::optional<std::int64_t> total_;
  const FleetClock::time_point start_;  // the rate and the elapsed time count from here
  std::mutex stderr_lock_;
  std::int64_t written_ = 0;
  std::int64_t failed_ = 0;
  std::int64_t resume_skip_;
  bool progress_shown_ = false;
  FleetClock::time_point last_draw_{};
};

}  // namespace cmd
