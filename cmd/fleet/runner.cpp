#include "cmd/fleet/runner.h"

#include <functional>
#include <ostream>
#include <sstream>

#include "support/termsafe.h"

namespace cmd {

namespace {

// The trace of one worker: each exchange, written whole when the tracer
// flushes it, under a heading that names the line and the attempt, so that
// workers' exchanges never interleave with each other or the progress line.
class LineTraceBuffer : public std::stringbuf {
 public:
  LineTraceBuffer(std::ostream& trace, SharedStderr& err, std::function<std::string()> heading)
      : trace_(trace), err_(err), heading_(std::move(heading)) {}

 protected:
  int sync() override {
    const std::string text = str();
    if (text.empty()) return 0;
    str("");
    err_.Write(trace_, heading_() + text);
    return 0;
  }

 private:
  std::ostream& trace_;
  SharedStderr& err_;
  std::function<std::string()> heading_;
};

}  // namespace

void SharedStderr::Write(std::ostream& to, const std::string& text) {
  std::lock_guard<std::mutex> hold(mu_);
  if (&to == &err_) EraseLocked();
  to << text << std::flush;
}

void SharedStderr::DrawProgress(const std::string& text) {
  std::lock_guard<std::mutex> hold(mu_);
  err_ << "\r\033[K" << text << std::flush;
  progress_shown_ = true;
}

void SharedStderr::EraseProgress() {
  std::lock_guard<std::mutex> hold(mu_);
  EraseLocked();
}

void SharedStderr::EraseLocked() {
  if (!progress_shown_) return;
  err_ << "\r\033[K" << std::flush;
  progress_shown_ = false;
}

std::string LineTooLongText() { return "Line longer than " + std::to_string(kMaxLineBytes) + " bytes."; }

support::Result<support::UUID> CheckLine(const ServiceCommand& row, const InputLine& line) {
  if (line.too_long) return support::NewError(LineTooLongText());
  return CheckArguments(row, line.args);
}

std::string RefusedLine(const App& app, const FleetLine& line, const support::Error& err) {
  // The text may quote the line itself: outside text, escaped like any other.
  if (!app.json()) return support::TerminalSafe(err->Error()) + "\n";
  const Json error = {{"status", -1}, {"title", "Invalid line"}, {"detail", err->Error()}};
  return DumpJson(FleetLineJson(line, "error", error)) + "\n";
}

struct ServiceLineRunner::Worker {
  std::shared_ptr<quorsvc::Attempts> attempts = std::make_shared<quorsvc::Attempts>();
  std::int64_t line_number = 0;  // of the line it runs, for the trace's heading
  std::unique_ptr<LineTraceBuffer> trace_buffer;
  std::unique_ptr<std::ostream> trace;
  std::optional<quorsvc::Service> service;  // declared last: gone before its trace
};

ServiceLineRunner::ServiceLineRunner(App& app, const ServiceCommand& row, const std::optional<std::string>& token,
                                     int workers, int retries, double rate, std::shared_ptr<support::Stop> stop,
                                     SharedStderr& err)
    : app_(app),
      row_(row),
      stderr_(err) {
  // Built once, here, for every worker's Service.
  options_ = AppServiceOptions(app, token);
  options_.retry.retries = retries;
  // One pace, stop and TLS session cache for every worker's Service.
  options_.retry.run = quorsvc::NewRunShared(rate, std::move(stop));
  options_.retry.on_retry = [this] { retries_.fetch_add(1); };
  for (int i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>());
}

ServiceLineRunner::~ServiceLineRunner() = default;

ServiceLineRunner::Worker& ServiceLineRunner::ConnectionFor(int index) {
  Worker& worker = *workers_[static_cast<std::size_t>(index)];
  if (worker.service) return worker;
  quorsvc::ServiceOptions options = options_;
  options.retry.attempts = worker.attempts;
  if (std::ostream* trace = TraceStream(app_)) {
    worker.trace_buffer = std::make_unique<LineTraceBuffer>(*trace, stderr_, [&worker] {
      return "* line " + std::to_string(worker.line_number) + ", attempt " +
             std::to_string(worker.attempts->Last()) + "\n";
    });
    worker.trace = std::make_unique<std::ostream>(worker.trace_buffer.get());
    options.trace = worker.trace.get();
  }
  worker.service = quorsvc::NewService(options);
  return worker;
}

LineResult ServiceLineRunner::Run(int index, const InputLine& input, LineGate& gate) {
  Worker& worker = ConnectionFor(index);
  worker.attempts->Reset();
  worker.line_number = input.number;
  FleetLine line{input.number, input.args, [count = worker.attempts] { return count->Last(); },
                 [count = worker.attempts] { return count->NotRetried(); }};
  LineResult result;
  auto id = CheckLine(row_, input);
  if (!id.ok()) {
    result.output = RefusedLine(app_, line, id.err);
    return result;
  }
  std::ostringstream out;
  Invocation inv{app_, id.value, line.args, out, *worker.service, &line};
  worker.attempts->InTurn([&gate] { return gate.Turn(); }, [&gate] { gate.Started(); });
  support::Error err = row_.run(inv);
  worker.attempts->InTurn(nullptr, nullptr);
  if (err) {
    out << RefusedLine(app_, line, err);
  } else {
    result.failed = inv.failed;
  }
  result.output = out.str();
  return result;
}

}  // namespace cmd
