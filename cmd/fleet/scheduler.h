// Between the input, the runner and the writer: one thread reads lines into a
// queue, the workers take them in order and run them, and the calling thread
// writes the results in input order. Reading waits while the window (lines
// read but not yet written) is full, so memory stays flat however slow
// standard output is.
//
// Lines start in input order (LineGate): a line's first request waits for
// the pace only once every earlier line has started. Requests are built and
// answered in parallel; only the start is in turn. So when the run's stop
// halts it (an interrupt, a spent failure budget, a failed write), the lines
// that started are a prefix of the input: they finish and are written, the
// rest never started and are neither written nor counted, and the run resumes
// exactly after the last line written.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cmd/context.h"
#include "cmd/fleet/failure_budget.h"
#include "cmd/fleet/input.h"
#include "cmd/fleet/runner.h"
#include "cmd/fleet/writer.h"
#include "support/stop.h"

namespace cmd {

// How long a line that is not yet to start yields before it sleeps.
inline constexpr std::chrono::microseconds kTurnSpin{200};

// How long the writing thread waits for the next result before it redraws
// the progress line.
inline constexpr std::chrono::milliseconds kProgressCheckInterval{100};

// Lines read but not yet written, at most: enough to keep every worker busy
// while one slow line holds the output back.
std::int64_t FleetWindow(int workers);

class FleetScheduler {
 public:
  // `stop` is the run's, shared with the runner; the scheduler halts it
  // itself for a spent budget and a failed write.
  FleetScheduler(LineInput& input, LineRunner& runner, OrderedWriter& writer, support::Stop& stop, int workers,
                 std::int64_t window);

  // Runs the lines to the end of the input or to a stop; returns how it ended.
  RunEnd Run();

  // Once `budget` is spent no new line starts (StopReason::kFailureBudget).
  // Judged as each line finishes, in whatever order, so at most the lines
  // already under way follow the failure that spent it. Set before Run.
  void SetFailureBudget(const FailureBudget& budget) { budget_ = budget; }

 private:
  struct Job {
    std::int64_t order = 0;  // among the lines that run, from 0: the writing order
    InputLine line;
  };
  class Gate;

  void WakeAll();  // with mu_ held: every wait looks at the stop again
  void PassTurn(std::int64_t next);  // without mu_: the line of order `next` may start
  bool Stopped() const { return run_stop_.Halted(); }
  void ReadLines();
  void RunJobs(int worker);
  void WriteInOrder();

  LineInput& input_;
  LineRunner& runner_;
  OrderedWriter& writer_;
  support::Stop& run_stop_;
  const int workers_;
  const std::int64_t window_;

  std::mutex mu_;
  std::condition_variable window_has_room_;  // the reader waits
  std::condition_variable job_or_end_;       // the workers wait
  std::condition_variable result_ready_;     // the writer waits
  std::vector<std::condition_variable> turn_;  // by worker: a line waits for its turn to start
  std::unordered_map<std::int64_t, int> waiting_turn_;  // the order of a line asleep on its turn -> its worker
  std::atomic<int> turn_waiters_{0};                    // lines asleep on their turn
  std::deque<Job> queue_;
  std::map<std::int64_t, FinishedLine> finished_;  // by order; at most the window
  std::int64_t jobs_read_ = 0;     // the order of the next job read
  // The order of the next line to start: all before it started. Written under
  // mu_; read without it by a line that waits its turn for a moment.
  std::atomic<std::int64_t> next_start_{0};
  std::int64_t jobs_written_ = 0;  // the order of the next job to write
  int in_flight_ = 0;
  bool input_done_ = false;
  FailureBudget budget_;
  std::int64_t lines_finished_ = 0;  // in any order, for the budget
  std::int64_t lines_failed_ = 0;
};

}  // namespace cmd
