// The world a command runs in. Only main touches the real process streams and
// environment; everything else reads and writes through a Context, so every
// command can run in-process under test as well as in the real binary.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/stop.h"
#include "support/trust.h"

namespace runtime {
class HTTPClient;
}

namespace cmd {

// The operator's terminal, apart from the standard streams: a fleet run that
// takes something away asks its question there, also when its list comes from
// standard input.
class Terminal {
 public:
  enum class Read { kLine, kEnd, kInterrupted };

  virtual ~Terminal() = default;
  virtual void Write(std::string_view text) = 0;
  // One line without its line end; kEnd at the end of input, kInterrupted
  // once `stop` is halted (Ctrl-C while it waits).
  virtual Read ReadLine(std::string& line, support::Stop& stop) = 0;
};

// The operator's interrupts (SIGINT, SIGTERM) as a run sees them. While a run
// listens, each one reaches the run's stop at once (support::Stop::Interrupt:
// the first halts, a later one aborts); otherwise they act as they always
// have, ending the process.
class Interrupts {
 public:
  virtual ~Interrupts() = default;
  virtual void Listen(support::Stop& stop) = 0;
  virtual void Unlisten() = 0;
};

class InterruptScope {
 public:
  // `interrupts` may be null: nothing interrupts the run.
  InterruptScope(Interrupts* interrupts, support::Stop& stop) : interrupts_(interrupts) {
    if (interrupts_) interrupts_->Listen(stop);
  }
  ~InterruptScope() {
    if (interrupts_) interrupts_->Unlisten();
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  Interrupts* interrupts_;
};

// Interrupts that a call raises, for a run in-process, from any thread and at
// any point: raised before the run listens, they reach it as it starts.
class RaisedInterrupts final : public Interrupts {
 public:
  void Raise();
  void Listen(support::Stop& stop) override;
  void Unlisten() override;

 private:
  std::mutex mu_;
  int pending_ = 0;                 // raised while nobody listened
  support::Stop* stop_ = nullptr;  // the listening run's
};

struct Context {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  // Why writing `out` failed, once it has: an errno (EPIPE, ENOSPC, EIO);
  // 0, or null: unknown.
  std::function<int()> out_error;
  // The descriptor behind `in`, for reading from a terminal without echo.
  int stdin_fd = -1;
  bool stdin_is_terminal = false;
  // Whether the output streams are terminals: a fleet run draws its progress
  // line on a terminal only.
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
  // Process environment lookup (HOME, SSL_CERT_FILE, configuration overrides).
  std::function<std::optional<std::string>(const std::string&)> getenv;
  // The working directory: the second place searched for the configuration.
  std::string working_dir;
  // HTTP client for the service requests; null: a libcurl client trusting the
  // CAs that the environment names (or the system's).
  std::shared_ptr<runtime::HTTPClient> http;
  // Bounds each service request; nullopt: the parameter objects' own 30 s.
  // Tests shorten it to see a stalled server cut off without waiting that long.
  std::optional<std::chrono::nanoseconds> request_timeout;
  // Reads the profile's trust files; null: from disk. Tests count the reads.
  support::FileReader read_file;
  // Where QUORCTL_DEBUG traces HTTP exchanges; null: `err`.
  std::ostream* trace = nullptr;
  // What interrupts a fleet run; null: nothing does.
  std::shared_ptr<Interrupts> interrupts;
  // Opens the controlling terminal; null, or null returned: there is none
  // (cron, CI, a process without one).
  std::function<std::unique_ptr<Terminal>()> open_terminal;
  // The whole environment, "NAME=value" each, which a credential helper gets
  // (less the tool's own token variables); null: the process's.
  std::function<std::vector<std::string>()> environment;
  // The wall clock a helper's expiry time is compared with; null: the system's.
  std::function<std::chrono::system_clock::time_point()> now;
};

// `path` as the operator meant it: a relative one from the context's working
// directory.
std::string InWorkingDir(const Context& ctx, const std::string& path);

// The process's controlling terminal (/dev/tty), read a byte at a time and
// ended by the stop given to ReadLine; null when there is none.
std::unique_ptr<Terminal> OpenControllingTerminal();

// "cannot write standard output: Broken pipe": what the tool says once `out`
// went bad.
std::string OutputFailure(const Context& ctx);

// The real process: its standard streams, environment, working directory and
// its SIGINT and SIGTERM. Only the program entries call this.
Context ProcessContext();

}  // namespace cmd
