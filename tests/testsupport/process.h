// Runs a program as a child process with the given arguments, environment and
// standard input, and captures what it writes and how it ends. For the
// end-to-end suites: RunProcess({QuorctlBinary(), "lookup", id}, env).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using Environment = std::map<std::string, std::string>;

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, 0 if none
  bool timed_out = false;
  std::string trace;   // RunQuorctl: the HTTP trace lines, taken out of `err`
};

struct ProcessOptions {
  std::string stdin_text{};
  std::string cwd{};  // empty: the test's own
  // Killed after this long (timed_out is set then).
  std::chrono::milliseconds timeout{30000};
  // The child's address space is capped at this many bytes (0: no cap), so
  // a test can show that what it does fits.
  std::size_t address_space_limit = 0;
  // Called with each piece of standard output as it arrives, so a test can
  // see what the child has written (flushed) while it still runs.
  std::function<void(std::string_view)> on_stdout{};
};

// args[0] is the program's path. `env` is the child's whole environment.
ProcessResult RunProcess(const std::vector<std::string>& args, const Environment& env,
                         const ProcessOptions& options = {});

// PATH and the loopback NO_PROXY settings, nothing else: add HOME and the rest.
Environment BaseEnvironment();

// The argument and environment arrays posix_spawn takes, each ending in a
// null pointer, with the strings they point into.
class SpawnArrays {
 public:
  SpawnArrays(std::vector<std::string> args, const Environment& env);
  SpawnArrays(const SpawnArrays&) = delete;
  SpawnArrays& operator=(const SpawnArrays&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// How to run the built quorctl against a test server.
struct QuorctlRun {
  // HOME, and the working directory unless options.cwd says otherwise. The
  // profile there names the CA that vouches for the test server (cafile).
  std::string home;
  // Tokens the run is given, from any source: the test fails if one shows up
  // on standard output, standard error or in a trace line.
  std::vector<std::string> secrets;
  Environment env{};  // added to the base environment
  ProcessOptions options{};
};

// Runs quorctl with QUORCTL_DEBUG=1 (unless run.env sets it: empty turns the
// trace off), so every exchange of every case is traced;
// the trace lines ("> ", "< ", "! ", "* " and the bare ">" and "<" lines) are moved
// from `err` to `trace`, and `err` holds what the operator sees without it.
ProcessResult RunQuorctl(const std::vector<std::string>& args, const QuorctlRun& run);

// The quorctl executable built with the tests.
std::string QuorctlBinary();
// The quorctl-sandbox executable built with the tests.
std::string SandboxBinary();
// The build folder of the tests, and the cmake that configured it: for
// installing what the build made.
std::string BuildDir();
std::string CMakeCommand();
// The credential helper that ships for pass, in the source tree.
std::string SampleCredentialHelper();

}  // namespace testsupport
