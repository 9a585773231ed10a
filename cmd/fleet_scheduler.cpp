#include "cmd/fleet_scheduler.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace cmd {

// The product is taken in 64 bits, so a large count cannot overflow int. Up to 4 workers get 16;
// 10 workers get 40.
std::int64_t FleetWindow(int workers) { return std::max<std::int64_t>(16, 4 * std::int64_t{workers}); }

FleetScheduler::FleetScheduler(LineInput& input, LineRunner& runner, OrderedWriter& writer, support::Stop& stop,
                               int workers, std::int64_t window)
    : input_(input), runner_(runner), writer_(writer), run_stop_(stop), workers_(workers), window_(window) {}

RunEnd FleetScheduler::Run() {
  // The stop reaches every wait of ours at once, whoever halts it.
  support::Stop::Watch watch(run_stop_, [this] {
    std::lock_guard<std::mutex> lock(mu_);
    StopLocked(run_stop_.Reason());
  });
  if (run_stop_.Halted()) {
    std::lock_guard<std::mutex> lock(mu_);
    StopLocked(run_stop_.Reason());
  }
  std::thread reader([this] { ReadLines(); });
  std::vector<std::thread> workers;
  for (int i = 0; i < workers_; ++i) workers.emplace_back([this, i] { RunJobs(i); });
  WriteInOrder();
  reader.join();
  for (auto& w : workers) w.join();
  std::lock_guard<std::mutex> lock(mu_);
  // Halted by another thread whose wake has not reached us yet.
  if (stop_ == StopReason::kNone && run_stop_.Halted()) stop_ = run_stop_.Reason();
  return RunEnd{stop_, input_.failure(), runner_.Retries(), nullptr};
}

void FleetScheduler::StopLocked(StopReason why) {
  if (stop_ == StopReason::kNone) stop_ = why == StopReason::kNone ? StopReason::kInterrupted : why;
  stop_reading_.store(true);
  queue_.clear();
  window_has_room_.notify_all();
  job_or_end_.notify_all();
  result_ready_.notify_all();
}

void FleetScheduler::ReadLines() {
  while (auto line = input_.Next(stop_reading_)) {
    std::unique_lock<std::mutex> lock(mu_);
    window_has_room_.wait(lock, [&] { return Stopped() || jobs_read_ - jobs_written_ < window_; });
    if (Stopped()) break;
    queue_.push_back(Job{jobs_read_++, std::move(*line)});
    job_or_end_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mu_);
  input_done_ = true;
  job_or_end_.notify_all();
  result_ready_.notify_all();
}

void FleetScheduler::RunJobs(int worker) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      job_or_end_.wait(lock, [&] {
        return Stopped() || (!queue_.empty() && !starting_) || (queue_.empty() && input_done_);
      });
      if (Stopped() || queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      jobs_taken_ = job.order + 1;
      ++in_flight_;
      starting_ = true;
    }
    // The next line may be taken once this one has started.
    bool started = false;
    const std::function<void()> on_start = [this, &started] {
      if (started) return;
      started = true;
      std::lock_guard<std::mutex> lock(mu_);
      starting_ = false;
      job_or_end_.notify_all();
    };
    LineResult result = runner_.Run(worker, job.line, on_start);
    bool spent = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      --in_flight_;
      if (!started) {
        starting_ = false;
        job_or_end_.notify_all();
        if (Stopped()) {
          // It sent nothing and no later line was taken: as if never read.
          jobs_taken_ = job.order;
          result_ready_.notify_all();
          return;
        }
      }
      ++lines_finished_;
      if (result.failed) ++lines_failed_;
      spent = !Stopped() && budget_.Spent(lines_failed_, lines_finished_);
      // Under the same lock as the count, so no worker takes a line after it.
      if (spent) StopLocked(StopReason::kFailureBudget);
      finished_.emplace(job.order, FinishedLine{std::move(job.line), std::move(result)});
      result_ready_.notify_all();
    }
    // Then the pace and the retries learn of it: waits end, nothing is sent.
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
      result_ready_.wait_for(lock, kProgressCheckInterval, [&] {
        return finished_.count(jobs_written_) > 0 || (in_flight_ == 0 && jobs_written_ == jobs_taken_ &&
                                                      (Stopped() || (input_done_ && queue_.empty())));
      });
      for (auto it = finished_.find(jobs_written_); it != finished_.end(); it = finished_.find(jobs_written_)) {
        ready.push_back(std::move(it->second));
        finished_.erase(it);
        ++jobs_written_;
      }
      if (!ready.empty()) window_has_room_.notify_all();
      const bool drained = in_flight_ == 0 && jobs_written_ == jobs_taken_;
      over = drained && (Stopped() || (input_done_ && queue_.empty()));
    }
    if (!writer_.Write(ready)) run_stop_.Halt(StopReason::kOutputFailed);
    if (over) return;
    writer_.DrawProgress();
  }
}

}  // namespace cmd
