#include "cmd/fleet/scheduler.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace cmd {

std::int64_t FleetWindow(int workers) { return std::max<std::int64_t>(16, 4 * std::int64_t{workers}); }

FleetScheduler::FleetScheduler(LineInput& input, LineRunner& runner, OrderedWriter& writer, support::Stop& stop,
                               int workers, std::int64_t window)
    : input_(input),
      runner_(runner),
      writer_(writer),
      run_stop_(stop),
      workers_(workers),
      window_(window),
      turn_(static_cast<std::size_t>(workers)) {}

RunEnd FleetScheduler::Run() {
  // The stop reaches every wait of ours at once, whoever halts it.
  support::Stop::Watch watch(run_stop_, [this] {
    std::lock_guard<std::mutex> lock(mu_);
    WakeAll();
  });
  std::thread reader([this] { ReadLines(); });
  std::vector<std::thread> workers;
  for (int i = 0; i < workers_; ++i) workers.emplace_back([this, i] { RunJobs(i); });
  WriteInOrder();
  reader.join();
  for (auto& w : workers) w.join();
  return RunEnd{run_stop_.Reason(), input_.failure(), runner_.Retries(), nullptr};
}

void FleetScheduler::WakeAll() {
  window_has_room_.notify_all();
  job_or_end_.notify_all();
  result_ready_.notify_all();
  for (auto& turn : turn_) turn.notify_all();
}

void FleetScheduler::ReadLines() {
  while (auto line = input_.Next(run_stop_.HaltFlag())) {
    std::unique_lock<std::mutex> lock(mu_);
    window_has_room_.wait(lock, [&] { return Stopped() || jobs_read_ - jobs_written_ < window_; });
    if (Stopped()) break;
    queue_.push_back(Job{jobs_read_++, std::move(*line)});
    job_or_end_.notify_one();
  }
  std::lock_guard<std::mutex> lock(mu_);
  input_done_ = true;
  job_or_end_.notify_all();
  result_ready_.notify_all();
}

// A line's place in the order of starts. A line that must wait for its turn
// waits on its worker's own condition, which the line before wakes alone.
class FleetScheduler::Gate : public LineGate {
 public:
  Gate(FleetScheduler& s, std::int64_t order, int worker) : s_(s), order_(order), worker_(worker) {}

  bool Turn() override {
    if (started_) return true;
    if (MyTurn()) return true;
    std::unique_lock<std::mutex> lock(s_.mu_);
    WaitTurn(lock);
    return !s_.Stopped();
  }
  void Started() override {
    if (started_) return;
    started_ = true;
    s_.PassTurn(order_ + 1);
  }
  // After the line ran: one that sent nothing takes its turn now, so the
  // lines after it may start; false when it never started and never will.
  bool Finish() {
    if (started_) return true;
    if (!MyTurn()) {
      std::unique_lock<std::mutex> lock(s_.mu_);
      WaitTurn(lock);
      if (s_.Stopped()) return false;
    }
    s_.PassTurn(order_ + 1);
    return true;
  }

 private:
  // Without the lock: the line's turn has come and the run goes on.
  bool MyTurn() const {
    return s_.next_start_.load() == order_ && !s_.Stopped();
  }

  void WaitTurn(std::unique_lock<std::mutex>& lock) {
    if (s_.Stopped() || s_.next_start_ == order_) return;
    // The line before is most often a few microseconds from its start:
    // yielding to it for a moment is cheaper than sleeping and being woken.
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kTurnSpin;
    while (s_.next_start_.load() != order_ && !s_.Stopped() && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    lock.lock();
    if (s_.Stopped() || s_.next_start_ == order_) return;
    // Counted before the turn is looked at again: a PassTurn that misses the
    // count has already moved the turn, and the wait sees it.
    s_.waiting_turn_[order_] = worker_;
    ++s_.turn_waiters_;
    s_.turn_[static_cast<std::size_t>(worker_)].wait(lock, [&] { return s_.Stopped() || s_.next_start_ == order_; });
    --s_.turn_waiters_;
    s_.waiting_turn_.erase(order_);
  }

  FleetScheduler& s_;
  const std::int64_t order_;
  const int worker_;
  bool started_ = false;
};

void FleetScheduler::PassTurn(std::int64_t next) {
  next_start_.store(next);
  // Nobody sleeps on a turn in the common case: no lock then.
  if (turn_waiters_.load() == 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  const auto waiting = waiting_turn_.find(next);
  if (waiting != waiting_turn_.end()) turn_[static_cast<std::size_t>(waiting->second)].notify_one();
}

void FleetScheduler::RunJobs(int worker) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      job_or_end_.wait(lock, [&] { return Stopped() || !queue_.empty() || input_done_; });
      if (Stopped() || queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      ++in_flight_;
    }
    Gate gate(*this, job.order, worker);
    LineResult result = runner_.Run(worker, job.line, gate);
    const bool started = gate.Finish();
    bool spent = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      --in_flight_;
      if (!started) {
        // It sent nothing, and no later line can start: as if never read.
        result_ready_.notify_all();
        return;
      }
      ++lines_finished_;
      if (result.failed) ++lines_failed_;
      spent = !Stopped() && budget_.Spent(lines_failed_, lines_finished_);
      finished_.emplace(job.order, FinishedLine{std::move(job.line), std::move(result)});
      result_ready_.notify_one();
    }
    // A line another worker takes before this lands waits its turn and never
    // starts: the turn, the pace and the retries all look at the stop.
    if (spent) run_stop_.Halt(StopReason::kFailureBudget);
  }
}

// The calling thread: results in input order as soon as they are ready, and
// the progress line.
void FleetScheduler::WriteInOrder() {
  for (;;) {
    std::vector<FinishedLine> ready;
    bool over = false;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Written: every line that started; once stopped, those are all there are.
      const auto drained = [&] { return in_flight_ == 0 && jobs_written_ == next_start_; };
      result_ready_.wait_for(lock, kProgressCheckInterval, [&] {
        return finished_.count(jobs_written_) > 0 || (drained() && (Stopped() || (input_done_ && queue_.empty())));
      });
      for (auto it = finished_.find(jobs_written_); it != finished_.end(); it = finished_.find(jobs_written_)) {
        ready.push_back(std::move(it->second));
        finished_.erase(it);
        ++jobs_written_;
      }
      if (!ready.empty()) window_has_room_.notify_all();
      over = drained() && (Stopped() || (input_done_ && queue_.empty()));
    }
    if (!writer_.Write(ready)) run_stop_.Halt(StopReason::kOutputFailed);
    if (over) return;
    writer_.DrawProgress();
  }
}

}  // namespace cmd
