// Runs one line of a fleet run and returns what it prints. The scheduler calls
// a runner from several workers at once, each worker with its own index and one
// line at a time; what a line prints is returned, never written, so that the
// writer alone decides the order. The real runner sends the line's command
// through the Service; tests stand in their own runner (a stub), and a run that
// only pretends would be one more implementation.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cmd/fleet/input.h"
#include "cmd/skeleton.h"

namespace cmd {

// Standard error of a fleet run, shared by the progress line, the workers'
// trace blocks and the summary: one lock, and the progress line erased before
// anything else is written there.
class SharedStderr {
 public:
  explicit SharedStderr(std::ostream& err) : err_(err) {}

  // Writes `text` whole to `to`, the progress line erased first when `to` is
  // standard error itself.
  void Write(std::ostream& to, const std::string& text);
  // Draws `text` as the progress line, in place of the last one.
  void DrawProgress(const std::string& text);
  void EraseProgress();

 private:
  void EraseLocked();

  std::mutex mu_;
  std::ostream& err_;
  bool progress_shown_ = false;
};

// What one line printed, and whether it failed.
struct LineResult {
  std::string output;
  bool failed = true;
};

// Lines start in input order: before its first request waits for the pace, a
// line waits its turn (Turn: every earlier line has started, or finished
// without a request), and it is started once that request is about to go out
// (Started). A line that ends without starting sent nothing.
class LineGate {
 public:
  virtual ~LineGate() = default;
  // Blocks until it is the line's turn; false once the run is stopped.
  // True at once after Started.
  virtual bool Turn() = 0;
  virtual void Started() = 0;
};

// A stop reaches a runner through the run's support::Stop, which it is given
// when it is made: halted, no request starts and every wait ends; aborted,
// requests under way end too.
class LineRunner {
 public:
  virtual ~LineRunner() = default;
  // Runs `line` on worker `worker` (0 to the workers' count - 1), its requests
  // in `gate`'s turn. A line that returns without having started while the run
  // is stopped sent nothing: the scheduler neither writes nor counts it.
  virtual LineResult Run(int worker, const InputLine& line, LineGate& gate) = 0;
  // Further attempts made over the whole run so far.
  virtual std::int64_t Retries() const { return 0; }
};

// What a line the command refused (a bad argument, a line too long) prints,
// as the single command would have had the framework print it: the text alone,
// or in JSON mode an error object naming the line.
std::string RefusedLine(const App& app, const FleetLine& line, const support::Error& err);

// The text of a line longer than kMaxLineBytes, for its failure.
std::string LineTooLongText();

// A line checked as the single command checks its arguments: its appliance
// UUID, or why the line is refused (too long, or the command's own checks).
support::Result<support::UUID> CheckLine(const ServiceCommand& row, const InputLine& line);

// The real runner: `row` over a Service per worker, with the run's retries,
// pace and stop; traces (when QUORCTL_DEBUG asks) go to `err` one exchange at
// a time, headed by the line and attempt.
class ServiceLineRunner : public LineRunner {
 public:
  ServiceLineRunner(App& app, const ServiceCommand& row, const std::optional<std::string>& token, int workers,
                    int retries, double rate, std::shared_ptr<support::Stop> stop, SharedStderr& err);
  ~ServiceLineRunner() override;

  LineResult Run(int worker, const InputLine& line, LineGate& gate) override;
  std::int64_t Retries() const override { return retries_.load(); }

 private:
  struct Worker;
  // The connection worker `worker` sends over: its own Service, made on first
  // use. Connections are owned here rather than by the workers, so that a
  // multiplexing client could give several workers one connection.
  Worker& ConnectionFor(int worker);

  App& app_;
  const ServiceCommand& row_;
  SharedStderr& stderr_;
  std::atomic<std::int64_t> retries_{0};
  quorsvc::ServiceOptions options_;  // each worker's Service: one connection, TLS sessions shared
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace cmd
