/*
 * Runs one input line as one service command for workers that share a pace, a session cache and an
 * abort flag but each keep their own connection, attempt count and trace. Run fetches the worker's
 * connection, checks the line's arguments and lets the command write into a string, which goes
 * back to the caller as the result. Only the trace is written directly, under the stderr lock.
 * StopWaiting and AbortRequests act on all workers through the shared pace and flag.
 */
#include "cmd/fleet_runner.h"

#include <functional>
#include <ostream>
#include <sstream>

namespace cmd {

namespace {

// The trace of one worker: each exchange, written whole when the tracer
// flushes it, under a heading that names the line and the attempt, so that
// workers' exchanges never interleave with each other or the progress line.
class LineTraceBuffer : public std::stringbuf {
 public:
  LineTraceBuffer(std::ostream& shared, std::mutex& lock, std::function<std::string()> heading)
      : shared_(shared), lock_(lock), heading_(std::move(heading)) {}

 protected:
  int sync() override {
    const std::string text = str();
    // A flush with nothing new writes no heading.
    if (text.empty()) return 0;
    str("");
    std::lock_guard<std::mutex> hold(lock_);
    // The heading is made now, at the flush, so it shows the line and attempt the worker has
    // reached, not those at the time the buffer was built.
    shared_ << heading_() << text << std::flush;
    return 0;
  }

 private:
  std::ostream& shared_;
  std::mutex& lock_;
  std::function<std::string()> heading_;
};

}  // namespace

// Serves both a line refused by its argument check and one whose command returned an error.
std::string RefusedLine(const App& app, const FleetLine& line, const support::Error& err) {
  if (!app.json()) return err->Error() + "\n";
  const Json error = {{"status", -1}, {"title", "Invalid line"}, {"detail", err->Error()}};
  return DumpJson(FleetLineJson(line, "error", error)) + "\n";
}

struct ServiceLineRunner::Worker {
  std::shared_ptr<runtime::AttemptCount> attempts = quorsvc::NewAttemptCount();
  std::int64_t line_number = 0;  // of the line it runs, for the trace's heading
  std::unique_ptr<LineTraceBuffer> trace_buffer;
  std::unique_ptr<std::ostream> trace;
  std::optional<quorsvc::Service> service;  // declared last: gone before its trace
};

ServiceLineRunner::ServiceLineRunner(App& app, const ServiceCommand& row, const std::optional<std::string>& token,
                                     int workers, int retries, double rate, std::mutex& stderr_lock)
    : app_(app), row_(row), stderr_lock_(stderr_lock), trace_(TraceStream(app)), pace_(quorsvc::NewPace(rate)) {
  // Built once, here: the token files are read only when a trace masks their
  // values, and never by workers at once.
  options_ = AppServiceOptions(app, token);
  options_.sessions = quorsvc::NewSessionCache();
  // The options point into this object, here and in `on_retry`, so the runner must outlive every
  // request it starts.
  options_.abort = &aborting_;
  options_.retry.retries = retries;
  options_.retry.pace = pace_;
  options_.retry.on_retry = [this] { retries_.fetch_add(1); };
  // Each worker has its own allocation, because the heading made in ConnectionFor keeps a
  // reference to it.
  for (int i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>());
}

// Defaulted here, where Worker is a complete type that its unique_ptr can delete.
ServiceLineRunner::~ServiceLineRunner() = default;

ServiceLineRunner::Worker& ServiceLineRunner::ConnectionFor(int index) {
  Worker& worker = *workers_[static_cast<std::size_t>(index)];
  // Connections are made on a worker's first line and kept. Nothing locks here, so one index must
  // not be used by two threads at once.
  if (worker.service) return worker;
  quorsvc::ServiceOptions options = options_;
  options.retry.attempts = worker.attempts;
  if (trace_) {
    worker.trace_buffer = std::make_unique<LineTraceBuffer>(*trace_, stderr_lock_, [&worker] {
      return "* line " + std::to_string(worker.line_number) + ", attempt " +
             std::to_string(quorsvc::LastAttempts(*worker.attempts)) + "\n";
    });
    worker.trace = std::make_unique<std::ostream>(worker.trace_buffer.get());
    options.trace = worker.trace.get();
  }
  worker.service = quorsvc::NewService(options);
  return worker;
}

LineResult ServiceLineRunner::Run(int index, const InputLine& input) {
  Worker& worker = ConnectionFor(index);
  // Reset before the checks, so that a refused line does not show the attempts of the line before
  // it.
  quorsvc::ResetAttempts(*worker.attempts);
  worker.line_number = input.number;
  // The counts are read through functions because the line is built before its first attempt; a
  // copied number would stay at its starting value.
  FleetLine line{input.number, input.args, [count = worker.attempts] { return quorsvc::LastAttempts(*count); },
                 [count = worker.attempts] { return quorsvc::LastNotRetried(*count); }};
  LineResult result;
  // The fields of a line that was too long are not checked, since the cut may have shortened them.
  auto id = input.too_long ? support::Result<support::UUID>(support::NewError(
                                 "Line longer than " + std::to_string(kMaxLineBytes) + " bytes."))
                           : CheckArguments(row_, line.args);
  if (!id.ok()) {
    result.output = RefusedLine(app_, line, id.err);
    return result;
  }
  std::ostringstream out;
  Invocation inv{app_, id.value, line.args, out, *worker.service, &line};
  if (support::Error err = row_.run(inv)) {
    out << RefusedLine(app_, line, err);
  } else {
    // Only a command that returns no error sets `failed`; both error paths leave it at
    // LineResult's initial value. What the command wrote before an error stays in the output,
    // ahead of the error's text.
    result.failed = inv.failed;
  }
  result.output = out.str();
  return result;
}

void ServiceLineRunner::StopWaiting() { quorsvc::StopPace(*pace_); }

// Connections see this through the pointer placed in their options, so it reaches those already
// open as well as later ones.
void ServiceLineRunner::AbortRequests() { aborting_.store(true); }

}  // namespace cmd
