// The scheduler alone, over a fake line runner the test drives: no HTTP and no
// sleeps. Each line waits for the test to let it start and to let it finish,
// in any order, with a failure or a stop at any point; what is written, in
// which order, and the --skip that resumes are the assertions.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmd/app.h"
#include "cmd/fleet/input.h"
#include "cmd/fleet/runner.h"
#include "cmd/fleet/scheduler.h"
#include "cmd/fleet/writer.h"
#include "support/stop.h"

namespace {

using namespace std::chrono_literals;
using Number = std::int64_t;

// Lines the test lets start and finish one by one. A line asks for its turn
// (as a request about to wait for the pace does), starts once the test lets
// it, and finishes once the test says how. A line the run stops before its
// turn ends without starting.
// How the test lets a line finish.
struct Finish {
  bool failed = false;
};

class FakeRunner : public cmd::LineRunner {
 public:
  cmd::LineResult Run(int, const cmd::InputLine& line, cmd::LineGate& gate) override {
    Note(line.number, "taken");
    WaitFor(line.number, "may start");
    if (!gate.Turn()) {
      Note(line.number, "not started");
      return {};
    }
    gate.Started();
    Note(line.number, "started");
    const Finish finish = WaitFor(line.number, "may finish");
    Note(line.number, "finished");
    return {"line " + std::to_string(line.number) + "\n", finish.failed};
  }

  // The test's side.
  void LetStart(Number n) { Tell(n, "may start", {}); }
  void LetFinish(Number n, Finish how = {}) { Tell(n, "may finish", how); }
  void LetRun(Number n, Finish how = {}) {
    LetStart(n);
    LetFinish(n, how);
  }
  // Lines from `from` to `to` start and finish as soon as they come.
  void LetRunAll(Number from, Number to, Finish how = {}) {
    for (Number n = from; n <= to; ++n) LetRun(n, how);
  }
  // Waits until line `n` has reached `state`; false after a generous while.
  bool Reached(Number n, const std::string& state) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, 30s, [&] { return states_[n].count(state) > 0; });
  }
  bool Was(Number n, const std::string& state) {
    std::lock_guard<std::mutex> lock(mu_);
    return states_[n].count(state) > 0;
  }
  // Waits until `count` lines have been taken.
  bool Taken(std::size_t count) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, 30s, [&] { return taken_ >= count; });
  }
  std::size_t taken() {
    std::lock_guard<std::mutex> lock(mu_);
    return taken_;
  }
  // Called on the line's thread as it reaches `state`.
  std::function<void(Number, const std::string&)> on_state;

 private:
  void Note(Number n, const std::string& state) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      states_[n].insert(state);
      if (state == "taken") ++taken_;
    }
    cv_.notify_all();
    if (on_state) on_state(n, state);
  }
  void Tell(Number n, const std::string& what, Finish how) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      told_[{n, what}] = how;
    }
    cv_.notify_all();
  }
  Finish WaitFor(Number n, const std::string& what) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return told_.count({n, what}) > 0; });
    return told_[{n, what}];
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<Number, std::set<std::string>> states_;
  std::map<std::pair<Number, std::string>, Finish> told_;
  std::size_t taken_ = 0;
};

// One run of the scheduler over `lines` input lines ("id N" each), on a
// thread of its own so that the test can drive the runner meanwhile.
class SchedulerRun {
 public:
  SchedulerRun(int lines, int workers, std::int64_t window, std::int64_t skip = 0,
      std::optional<cmd::FailureBudget> budget = std::nullopt)
      : in_(Input(lines)), app_(ctx_) {
    ctx_.in = &in_;
    ctx_.out = &out_;
    ctx_.err = &err_;
    ctx_.getenv = [](const std::string&) { return std::optional<std::string>(); };
    auto input = cmd::LineInput::Open(ctx_, "-", skip);
    EXPECT_TRUE(input.ok());
    input_ = std::move(input.value);
    writer_ = std::make_unique<cmd::OrderedWriter>(app_, std::nullopt, skip);
    scheduler_ = std::make_unique<cmd::FleetScheduler>(*input_, runner, *writer_, stop, workers, window);
    if (budget) scheduler_->SetFailureBudget(*budget);
  }
  ~SchedulerRun() {
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    thread_ = std::thread([this] {
      const cmd::RunEnd end = scheduler_->Run();
      outcome_ = writer_->Summary(end);
    });
  }
  // Waits for the run to end; what it wrote.
  std::string Finish() {
    thread_.join();
    return out_.str();
  }
  std::string Out() const { return out_.str(); }
  std::string Err() const { return err_.str(); }
  const cmd::RunOutcome& outcome() const { return outcome_; }
  // The --skip the summary names, or -1.
  std::int64_t ResumeSkip() const {
    std::smatch m;
    const std::string err = err_.str();
    if (!std::regex_search(err, m, std::regex("resume with --skip (\\d+)\n"))) return -1;
    return std::stoll(m[1]);
  }

  FakeRunner runner;
  support::Stop stop;

 private:
  static std::string Input(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "id" + std::to_string(i) + "\n";
    return text;
  }

  std::istringstream in_;
  std::ostringstream out_, err_;
  cmd::Context ctx_;
  cmd::App app_;
  std::unique_ptr<cmd::LineInput> input_;
  std::unique_ptr<cmd::OrderedWriter> writer_;
  std::unique_ptr<cmd::FleetScheduler> scheduler_;
  std::thread thread_;
  cmd::RunOutcome outcome_;
};

std::string Lines(Number from, Number to) {
  std::string text;
  for (Number n = from; n <= to; ++n) text += "line " + std::to_string(n) + "\n";
  return text;
}

// Lines finish in reverse order; they are written in input order, none before
// the line ahead of it.
TEST(FleetScheduler, WritesInInputOrderWhateverOrderLinesFinishIn) {
  SchedulerRun run(5, 5, 16);
  run.Start();
  for (Number n = 1; n <= 5; ++n) run.runner.LetStart(n);
  for (Number n = 1; n <= 5; ++n) ASSERT_TRUE(run.runner.Reached(n, "started"));
  for (Number n = 5; n >= 2; --n) {
    run.runner.LetFinish(n);
    ASSERT_TRUE(run.runner.Reached(n, "finished"));
  }
  EXPECT_EQ(run.Out(), "") << "a line written before the one ahead of it";
  run.runner.LetFinish(1);
  EXPECT_EQ(run.Finish(), Lines(1, 5));
  EXPECT_EQ(cmd::FleetExitStatus(run.outcome()), 0);
}

// A held line at the head keeps the window full: no more lines are read than
// the window, however fast the others finish; then the rest follow.
TEST(FleetScheduler, TheWindowCountsLinesWrittenNotLinesTaken) {
  constexpr int kWindow = 6;
  SchedulerRun run(40, 3, kWindow);
  run.runner.LetStart(1);
  run.runner.LetRunAll(2, 40);
  run.Start();
  ASSERT_TRUE(run.runner.Taken(kWindow));
  for (Number n = 2; n <= kWindow; ++n) ASSERT_TRUE(run.runner.Reached(n, "finished"));
  EXPECT_EQ(run.runner.taken(), static_cast<std::size_t>(kWindow)) << "read past the window";
  EXPECT_EQ(run.Out(), "");
  run.runner.LetFinish(1);
  EXPECT_EQ(run.Finish(), Lines(1, 40));
}

// Halted before the first line: nothing is taken or written, and the run
// resumes where it began.
TEST(FleetScheduler, AStopBeforeTheFirstLineRunsNothing) {
  SchedulerRun run(5, 2, 16, 3);
  run.stop.Halt(cmd::StopReason::kInterrupted);
  run.runner.LetRunAll(1, 8);
  run.Start();
  EXPECT_EQ(run.Finish(), "");
  EXPECT_EQ(run.runner.taken(), 0u);
  EXPECT_EQ(run.ResumeSkip(), 3) << run.Err();
  EXPECT_EQ(cmd::FleetExitStatus(run.outcome()), 130);
}

// Lines that wait for their turn when the stop comes never start: the line
// ahead of them had not started either, so nothing is written.
TEST(FleetScheduler, AStopWhileLinesWaitTheirTurnStartsNone) {
  SchedulerRun run(6, 3, 16);
  // Lines 2 and 3 are ready first, line 1 later: 2 and 3 wait their turn.
  run.runner.LetStart(2);
  run.runner.LetStart(3);
  run.Start();
  ASSERT_TRUE(run.runner.Taken(3));
  run.stop.Halt(cmd::StopReason::kInterrupted);
  run.runner.LetStart(1);
  for (Number n = 1; n <= 3; ++n) ASSERT_TRUE(run.runner.Reached(n, "not started"));
  EXPECT_EQ(run.Finish(), "");
  EXPECT_EQ(run.ResumeSkip(), 0) << run.Err();
}

// Lines under way when the stop comes finish and are written; no later line
// starts, and the run resumes after the last one written.
TEST(FleetScheduler, AStopWhileLinesRunLetsThemFinish) {
  SchedulerRun run(10, 3, 16);
  for (Number n = 1; n <= 3; ++n) run.runner.LetStart(n);
  run.Start();
  for (Number n = 1; n <= 3; ++n) ASSERT_TRUE(run.runner.Reached(n, "started"));
  run.stop.Halt(cmd::StopReason::kInterrupted);
  run.runner.LetRunAll(4, 10);
  for (Number n = 3; n >= 1; --n) run.runner.LetFinish(n);
  EXPECT_EQ(run.Finish(), Lines(1, 3));
  for (Number n = 4; n <= 10; ++n) EXPECT_FALSE(run.runner.Was(n, "started")) << n;
  EXPECT_EQ(run.ResumeSkip(), 3) << run.Err();
}

// The budget at its edge: two failures allowed, the third stops the run; two
// failures in all let every line run.
TEST(FleetScheduler, TheFailureBudgetStopsAtItsEdge) {
  const auto budget = cmd::FailureBudget::Parse("2");
  ASSERT_TRUE(budget);
  {
    SchedulerRun run(10, 1, 16, 0, *budget);
    run.runner.LetRunAll(1, 10, {.failed = true});
    run.Start();
    EXPECT_EQ(run.Finish(), Lines(1, 3));
    EXPECT_EQ(run.outcome().stopped, cmd::StopReason::kFailureBudget);
    EXPECT_EQ(run.ResumeSkip(), 3) << run.Err();
    EXPECT_EQ(cmd::FleetExitStatus(run.outcome()), 1);
  }
  {
    SchedulerRun run(10, 1, 16, 0, *budget);
    run.runner.LetRunAll(1, 3);
    run.runner.LetRunAll(4, 5, {.failed = true});
    run.runner.LetRunAll(6, 10);
    run.Start();
    EXPECT_EQ(run.Finish(), Lines(1, 10));
    EXPECT_EQ(run.outcome().stopped, cmd::StopReason::kNone);
  }
}

// A stop after any line is written resumes exactly after it, also after an
// earlier --skip: nothing lost, nothing twice.
TEST(FleetScheduler, TheResumeSkipAtEveryStopPoint) {
  constexpr Number kLines = 6;
  for (const std::int64_t skip : {0, 2}) {
    for (Number written = 0; written <= kLines - skip; ++written) {
      SCOPED_TRACE("skip " + std::to_string(skip) + ", stopped after " + std::to_string(written) + " lines");
      // One worker: a line is taken only once the one before has finished.
      SchedulerRun run(static_cast<int>(kLines), 1, 16, skip);
      const Number stop_at = skip + written + 1;  // the line that asks for its turn as the stop comes
      run.runner.on_state = [&](Number n, const std::string& state) {
        if (n == stop_at && state == "taken") run.stop.Halt(cmd::StopReason::kInterrupted);
      };
      // One line at a time: each finishes before the next is let start.
      for (Number n = skip + 1; n <= kLines; ++n) {
        run.runner.LetRun(n);
        if (n == skip + 1) run.Start();
        if (n >= stop_at) break;
        ASSERT_TRUE(run.runner.Reached(n, "finished"));
      }
      run.Finish();
      EXPECT_EQ(run.Out(), Lines(skip + 1, skip + written));
      if (stop_at <= kLines) {
        EXPECT_EQ(run.ResumeSkip(), skip + written) << run.Err();
      }
    }
  }
}

}  // namespace
