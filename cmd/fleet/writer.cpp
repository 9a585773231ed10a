/*
 * Sends finished lines to standard output in the order given and turns the running counts into a
 * progress line, a summary and an exit status. Write moves the counts and the resume point only
 * after a line's flush succeeds; DrawProgress and Summary just read them. No lock guards these
 * fields, so the calls must not overlap. Summary returns the RunOutcome that FleetExitStatus
 * judges.
 */
#include "cmd/fleet/writer.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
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
    : app_(app), total_(total), start_(FleetClock::now()), stderr_(*app.ctx.err), resume_skip_(skip) {}

bool OrderedWriter::Write(const std::vector<FinishedLine>& ready) {
  // The failure is sticky: later calls return false even for an empty batch, so no line can follow
  // a gap in the output.
  if (output_failed_) return false;
  if (ready.empty()) return true;
  if (app_.ctx.stdout_is_terminal) stderr_.EraseProgress();
  std::ostream& out = *app_.ctx.out;
  for (const FinishedLine& f : ready) {
    // Flushed one by one: a line counts as written once it reached the output.
    if (!(out << f.result.output << std::flush)) {
      // Leaves before the counts move, so resume_skip_ still points at the line before this one
      // and a resumed run repeats it.
      output_failed_ = true;
      return false;
    }
    ++written_;
    if (f.result.failed) ++failed_;
    // The line's own number in the input, not written_, which starts from 0 even when the run
    // began with a skip.
    resume_skip_ = f.line.number;
    if (on_written) on_written(f);
  }
  return true;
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
    // With 250 of 625 lines written in 50 s the rate is 5/s, so 375 lines remain, 75 s, shown as
    // "1:15". The max keeps the estimate at zero if more lines were written than the total
    // foresaw.
    const auto left =
        static_cast<std::int64_t>(static_cast<double>(std::max<std::int64_t>(*total_ - written_, 0)) / rate);
    char eta[32];
    std::snprintf(eta, sizeof eta, ", ETA %lld:%02lld", static_cast<long long>(left / 60),
                  static_cast<long long>(left % 60));
    text += eta;
  }
  stderr_.DrawProgress(text);
}

int FleetExitStatus(const RunOutcome& o) {
  // Tested first, so an interrupted run gives 130 even when lines failed too.
  if (o.stopped == StopReason::kInterrupted) return 130;
  const bool failed = o.declined || o.failed_lines > 0 || o.input_failed || o.failed_file ||
                      o.stopped == StopReason::kFailureBudget || o.stopped == StopReason::kOutputFailed;
  return failed ? 1 : 0;
}

RunOutcome OrderedWriter::Summary(const RunEnd& end) {
  const auto elapsed = FleetClock::now() - start_;
  std::ostringstream err;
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
  }
  if (end.stopped == StopReason::kFailureBudget)
    err << "quorctl: stopped after " << failed_ << " failed lines; resume with --skip " << resume_skip_ << "\n";
  if (end.stopped == StopReason::kOutputFailed) {
    err << "quorctl: " << OutputFailure(app_.ctx) << "; resume with --skip " << resume_skip_ << "\n";
    app_.output_failure_reported = true;
  }
  stderr_.Write(*app_.ctx.err, err.str());
  // `declined` keeps its default of false, since nothing in RunEnd tells of it.
  RunOutcome outcome;
  outcome.failed_lines = failed_;
  outcome.input_failed = static_cast<bool>(end.input_failure);
  outcome.failed_file = static_cast<bool>(end.failed_file);
  outcome.stopped = end.stopped;
  return outcome;
}

}  // namespace cmd
