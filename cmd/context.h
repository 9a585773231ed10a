// The world a command runs in. Only main touches the real process streams and
// environment; everything else reads and writes through a Context, so every
// command can run in-process under test as well as in the real binary.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // One line without its line end; kEnd at the end of input, kInterrupted on Ctrl-C.
  virtual Read ReadLine(std::string& line) = 0;
};

struct Context {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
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
  // Where QUORCTL_DEBUG traces HTTP exchanges; null: `err`.
  std::ostream* trace = nullptr;
  // Opens the controlling terminal; null, or null returned: there is none
  // (cron, CI, a process without one).
  std::function<std::unique_ptr<Terminal>()> open_terminal;
};

// The real process: its standard streams, environment and working directory.
// Only the program entries call this.
Context ProcessContext();

}  // namespace cmd
