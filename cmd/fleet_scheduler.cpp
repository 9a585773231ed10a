/*
 * Carries lines through three stages that share one mutex: a reader thread fills a queue, the
 * workers turn each queued line into a result, and the calling thread puts the results back in
 * order for the writer. Each line gets a number as it is queued, and counters over those numbers
 * (read, taken, written) decide when the reader may go on and when the run is over. A stop empties
 * the queue and wakes the waiting threads, yet the run ends only once each line already taken has
 * been written.
 */
#include "cmd/fleet_scheduler.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace cmd {

// The product is taken in 64 bits, so a large count cannot overflow int. Up to 4 workers get 16;
// 10 workers get 40.
std::int64_t FleetWindow(int workers) { return std::max<std::int64_t>(16, 4 * std::int64_t{workers}); }

// `window` must be at least 1: with 0 the reader's test, 0 < 0, would never hold and no line would
// be queued.
FleetScheduler::FleetScheduler(LineInput& input, LineRunner& runner, OrderedWriter& writer, Interrupts* interrupts,
                               int workers, std::int64_t window)
    : input_(input), runner_(runner), writer_(writer), interrupts_(interrupts), workers_(workers), window_(window) {}

RunEnd FleetScheduler::Run() {
  std::optional<InterruptScope> listening;
  if (interrupts_) listening.emplace(*interrupts_);
  std::thread reader([this] { ReadLines(); });
  std::vector<std::thread> workers;
  for (int i = 0; i < workers_; ++i) workers.emplace_back([this, i] { RunJobs(i); });
  WriteInOrder();
  reader.join();
  for (auto& w : workers) w.join();
  std::lock_guard<std::mutex> lock(mu_);
  return RunEnd{stop_, input_.failure(), runner_.Retries(), nullptr};
}

void FleetScheduler::Stop(StopReason why) {
  std::lock_guard<std::mutex> lock(mu_);
  StopLocked(why);
}

void FleetScheduler::StopLocked(StopReason why) {
  if (stop_ == StopReason::kNone) stop_ = why;
  stop_reading_.store(true);
  queue_.clear();
  window_has_room_.notify_all();
  job_or_end_.notify_all();
  result_ready_.notify_all();
}

void FleetScheduler::ReadLines() {
  while (auto line = input_.Next(stop_reading_)) {
    std::unique_lock<std::mutex> lock(mu_);
    // The wait comes after the read, so one line beyond the window may be held here; a stop drops
    // it unrun.
    window_has_room_.wait(lock, [&] { return stop_ != StopReason::kNone || jobs_read_ - jobs_written_ < window_; });
    if (stop_ != StopReason::kNone) break;
    queue_.push_back(Job{jobs_read_++, std::move(*line)});
    job_or_end_.notify_one();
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
      job_or_end_.wait(lock, [&] { return stop_ != StopReason::kNone || !queue_.empty() || input_done_; });
      if (stop_ != StopReason::kNone || queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      jobs_taken_ = job.order + 1;
      ++in_flight_;
    }
    LineResult result = runner_.Run(worker, job.line);
    bool spent = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      --in_flight_;
      ++lines_finished_;
      if (result.failed) ++lines_failed_;
      spent = stop_ == StopReason::kNone && budget_.Spent(lines_failed_, lines_finished_);
      // Under the same lock as the count, so no worker takes a line after it.
      if (spent) StopLocked(StopReason::kFailureBudget);
      // Stored under the same lock that lowers in_flight_, so the writer never sees nothing in
      // flight while a result is still missing.
      finished_.emplace(job.order, FinishedLine{std::move(job.line), std::move(result)});
      result_ready_.notify_one();
    }
    // As after an interrupt: the queue stops first, then the waits.
    if (spent) runner_.StopWaiting();
  }
}

// The calling thread: results in input order as soon as they are ready, the
// progress line, and the interrupts.
void FleetScheduler::WriteInOrder() {
  for (;;) {
    std::vector<FinishedLine> ready;
    bool over = false;
    {
      std::unique_lock<std::mutex> lock(mu_);
      result_ready_.wait_for(lock, kInterruptCheckInterval, [&] { return finished_.count(jobs_written_) > 0; });
      // If 3 finishes while 2 still runs, it stays in the map; once 2 arrives, both go out in one
      // batch.
      for (auto it = finished_.find(jobs_written_); it != finished_.end(); it = finished_.find(jobs_written_)) {
        ready.push_back(std::move(it->second));
        finished_.erase(it);
        ++jobs_written_;
      }
      if (!ready.empty()) window_has_room_.notify_one();
      // Compared with the lines taken, not read: after a stop with 10 read, 6 taken and 6 written,
      // the 4 cleared from the queue will never come.
      const bool drained = in_flight_ == 0 && jobs_written_ == jobs_taken_;
      over = drained && (stop_ != StopReason::kNone || (input_done_ && queue_.empty()));
    }
    writer_.Write(ready);
    CheckInterrupts();
    if (over) return;
    writer_.DrawProgress();
  }
}

void FleetScheduler::CheckInterrupts() {
  if (!interrupts_) return;
  const int count = interrupts_->Count();
  if (count >= 1 && !waits_stopped_) {
    waits_stopped_ = true;
    // No line starts once its waits are cut short: the queue stops first.
    Stop(StopReason::kInterrupted);
    runner_.StopWaiting();
  }
  // Repeated at each check from then on, so AbortRequests must bear more than one call.
  if (count >= 2) runner_.AbortRequests();
}

}  // namespace cmd
