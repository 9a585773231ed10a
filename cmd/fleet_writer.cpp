/*
 * Prints batches of finished lines, counts the written and the failed ones, and turns those counts
 * into the progress line and the closing summary. Write is the one place where the counts and the
 * resume point move; DrawProgress and Summary only read them. What goes to standard error is
 * written under stderr_lock_, and progress_shown_ records whether a progress line is there to be
 * erased.
 */
#include "cmd/fleet_writer.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace cmd {

namespace {

std::string Seconds(FleetClock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

OrderedWriter::OrderedWriter(App& app, std::optional<std::int64_t> total, std::int64_t skip)
    : app_(app), total_(total), start_(FleetClock::now()), resume_skip_(skip) {}

void OrderedWriter::Write(const std::vector<FinishedLine>& ready) {
  // The scheduler also calls with nothing ready, after a wait that timed out; leaving early keeps
  // the progress line from being erased for no output.
  if (ready.empty()) return;
  if (app_.ctx.stdout_is_terminal) {
    std::lock_guard<std::mutex> hold(stderr_lock_);
    EraseProgress();
  }
  std::ostream& out = *app_.ctx.out;
  for (const FinishedLine& f : ready) {
    out << f.result.output;
    // Counted before on_written runs, so the callback sees totals that include this line.
    ++written_;
    if (f.result.failed) ++failed_;
    resume_skip_ = f.line.number;
    if (on_written) on_written(f);
  }
  out << std::flush;
}

void OrderedWriter::DrawProgress() {
  if (!app_.ctx.stderr_is_terminal) return;
  const auto now = FleetClock::now();
  if (now - last_draw_ < kProgressRedrawInterval) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(written_) / seconds : 0;
  std::string text = std::to_string(written_);
  if (total_) text += "/" + std::to_string(*total_);
  text += " done, " + std::to_string(failed_) + " failed, " + std::to_string(static_cast<std::int64_t>(rate)) + "/s";
  if (total_ && rate > 0) {
    // With 500 in total, 200 written and 50 a second, 300 / 50 gives 6 seconds, shown as 0:06. A
    // total below written_ counts as nothing left.
    const auto left =
        static_cast<std::int64_t>(static_cast<double>(std::max<std::int64_t>(*total_ - written_, 0)) / rate);
    char eta[32];
    std::snprintf(eta, sizeof eta, ", ETA %lld:%02lld", static_cast<long long>(left / 60),
                  static_cast<long long>(left % 60));
    text += eta;
  }
  // Taken only once the text is complete, so the workers' traces wait no longer than the write
  // itself.
  std::lock_guard<std::mutex> hold(stderr_lock_);
  *app_.ctx.err << "\r\033[K" << text << std::flush;
  progress_shown_ = true;
}

// Does not take stderr_lock_ itself: the callers hold it, and one thread cannot lock a std::mutex
// twice.
void OrderedWriter::EraseProgress() {
  if (!progress_shown_) return;
  *app_.ctx.err << "\r\033[K" << std::flush;
  progress_shown_ = false;
}

void OrderedWriter::Summary(const RunEnd& end) {
  const auto elapsed = FleetClock::now() - start_;
  std::lock_guard<std::mutex> hold(stderr_lock_);
  EraseProgress();
  std::ostream& err = *app_.ctx.err;
  if (end.input_failure) err << "quorctl: " << end.input_failure->Error() << "\n";
  if (end.failed_file) err << "quorctl: " << end.failed_file->Error() << "\n";
  if (dry_run) {
    err << "quorctl: dry run: " << written_ << " lines checked, " << written_ - failed_ << " would be sent, "
        << failed_ << " would fail\n";
  } else {
    err << "quorctl: " << written_ << " lines read, " << written_ - failed_ << " succeeded, " << failed_
        << " failed, " << end.retries << " retries, " << Seconds(elapsed) << " elapsed\n";
  }
  if (end.stopped == StopReason::kInterrupted) {
    err << "quorctl: interrupted; resume with --skip " << resume_skip_ << "\n";
    app_.interrupted = true;
  }
  // A budget spent is a failed run, not an interrupted one: exit status 1.
  if (end.stopped == StopReason::kFailureBudget)
    err << "quorctl: stopped after " << failed_ << " failed lines; resume with --skip " << resume_skip_ << "\n";
  // Applies to an interrupted run as well, so both flags can be set.
  if (failed_ > 0 || end.input_failure || end.failed_file) app_.service_failed = true;
}

}  // namespace cmd
