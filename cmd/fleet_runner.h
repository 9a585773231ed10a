// Runs one line of a fleet run and returns what it prints. The scheduler calls
// a runner from several workers at once, each worker with its own index and one
// line at a time; what a line prints is returned, never written, so that the
// writer alone decides the order. The real runner sends the line's command
// through the Service; tests stand in their own runner (a stub), and a run that
// only pretends would be one more implementation.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cmd/fleet_input.h"
#include "cmd/skeleton.h"

namespace cmd {

// What one line printed, and whether it failed.
struct LineResult {
  std::string output;
  bool failed = true;
};

class LineRunner {
 public:
  virtual ~LineRunner() = default;
  // Runs `line` on worker `worker` (0 to the workers' count - 1).
  virtual LineResult Run(int worker, const InputLine& line) = 0;
  // The first interrupt: every wait (the pace, a back-off) ends at once and no
  // further attempt starts; requests under way finish.
  virtual void StopWaiting() {}
  // The second interrupt: requests under way end too.
  virtual void AbortRequests() {}
  // Further attempts made over the whole run so far.
  virtual std::int64_t Retries() const { return 0; }
};

// What a line the command refused (a bad argument, a line too long) prints,
// as the single command would have had the framework print it: the text alone,
// or in JSON mode an error object naming the line.
std::string RefusedLine(const App& app, const FleetLine& line, const support::Error& err);

// The real runner: `row` over a Service per worker, with the run's retries and
// pace; traces (when QUORCTL_DEBUG asks) are written under `stderr_lock`, one
// exchange at a time, headed by the line and attempt.
class ServiceLineRunner : public LineRunner {
 public:
  ServiceLineRunner(App& app, const ServiceCommand& row, const std::optional<std::string>& token, int workers,
                    int retries, double rate, std::mutex& stderr_lock);
  ~ServiceLineRunner() override;

  LineResult Run(int worker, const InputLine& line) override;
  void StopWaiting() override;
  void AbortRequests() override;
  std::int64_t Retries() const override { return retries_.load(); }

 private:
  struct Worker;
  // The connection worker `worker` sends over: its own Service, made on first
  // use. Connections are owned here rather than by the workers, so that a
  // multiplexing client could give several workers one connection.
  Worker& ConnectionFor(int worker);

  App& app_;
  const ServiceCommand& row_;
  std::mutex& stderr_lock_;
  std::ostream* const trace_;
  std::shared_ptr<runtime::Pace> pace_;
  std::atomic<bool> aborting_{false};
  std::atomic<std::int64_t> retries_{0};
  quorsvc::ServiceOptions options_;  // each worker's Service: one connection, TLS sessions shared
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace cmd
