/*
 * Runs a child program to its end with its standard streams on pipes, and builds on that a checked
 * run of the quorctl binary. RunProcess() feeds input and drains both outputs in one poll loop, so
 * that a full pipe on one stream does not hold up the others, then reaps the child and reports its
 * exit code or signal. RunQuorctl() prepares the environment, calls RunProcess(), splits standard
 * error into trace and operator lines, and fails the test when a listed secret shows up in the
 * results.
 */
#include "tests/testsupport/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Owns both ends; -1 marks a closed one, so the early closes in RunProcess() and the destructor
// never close a descriptor twice. O_CLOEXEC keeps the original descriptors out of the child: with
// a write end of its own standard input open, it would never see end of file. The dup2 copies
// don't carry the flag.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fd[0] >= 0) close(fd[0]);
    fd[0] = -1;
  }
  void CloseWrite() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
};

// The pointers lead into the strings of `items`, which must stay alive and unchanged as long as
// the array is used.
std::vector<char*> CStrings(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

SpawnArrays::SpawnArrays(std::vector<std::string> args, const Environment& env) : args_(std::move(args)) {
  // All entries go in before CStrings() runs, since growth of env_ would move the strings and
  // leave the pointers dangling.
  for (const auto& [key, value] : env) env_.push_back(key + "=" + value);
  argv_ = CStrings(args_);
  envp_ = CStrings(env_);
}

ProcessResult RunProcess(const std::vector<std::string>& args, const Environment& env,
                         const ProcessOptions& options) {
  if (args.empty()) throw std::invalid_argument("RunProcess: no program");
  // A child that stops reading its input must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::vector<std::string> argv_s = args;
  // ulimit -v counts in KiB, so 1073741824 bytes become 1048576. The words after the script become
  // $0, $1 and so on, so the program and its arguments reach exec without being parsed by the
  // shell again.
  if (options.address_space_limit > 0) {
    // posix_spawn sets no limits: a shell sets it, then becomes the program.
    argv_s.insert(argv_s.begin(), {"/bin/sh", "-c",
                                   "ulimit -v " + std::to_string(options.address_space_limit / 1024) +
                                       " && exec \"$0\" \"$@\""});
  }
  const SpawnArrays arrays(std::move(argv_s), env);
  // A session of its own: the child has no controlling terminal, as under CI,
  // also when the tests run from one, so nothing it does can wait on a person.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, arrays.argv()[0], &actions, &attributes, arrays.argv(), arrays.envp());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": errno " + std::to_string(rc));
  in.CloseRead();
  // While the parent holds a write end, read never reports end of file and the loop below would
  // run into the timeout.
  out.CloseWrite();
  err.CloseWrite();
  // A blocking write larger than the free space would stall here while the child waits for its
  // output to be read.
  fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

  ProcessResult result;
  size_t written = 0;
  if (options.stdin_text.empty()) in.CloseWrite();
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // Ends when both outputs are closed, not when the child exits: a process it left behind with an
  // inherited stream keeps the loop going until the deadline.
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // poll skips negative descriptors and reports no events for them, so closed pipes can keep
    // their places.
    pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR) break;
    if (in.fd[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in.fd[1], options.stdin_text.data() + written, options.stdin_text.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // With SIGPIPE ignored, a child that closed its input shows up as EPIPE. Counting the rest
      // as written closes the pipe instead of trying again.
      if (n < 0 && errno != EAGAIN) written = options.stdin_text.size();
      if (written == options.stdin_text.size()) in.CloseWrite();
    }
    for (auto [pipe, text, revents] : {std::tuple{&out, &result.out, fds[0].revents},
                                       std::tuple{&err, &result.err, fds[1].revents}}) {
      if (pipe->fd[0] < 0 || !(revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[8192];
      const ssize_t n = read(pipe->fd[0], buf, sizeof buf);
      if (n > 0) {
        text->append(buf, static_cast<size_t>(n));
        if (pipe == &out && options.on_stdout) options.on_stdout(std::string_view(buf, static_cast<size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        pipe->CloseRead();
      }
    }
  }
  in.CloseWrite();
  int status = 0;
  // After a timeout this collects the killed child, so the result carries SIGKILL as well as
  // timed_out.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

Environment BaseEnvironment() {
  Environment env;
  const char* path = std::getenv("PATH");
  env["PATH"] = path ? path : "/usr/local/bin:/usr/bin:/bin";
  env["NO_PROXY"] = "127.0.0.1,localhost";
  env["no_proxy"] = "127.0.0.1,localhost";
  // Sanitizer settings of a sanitizer build reach the child too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  return env;
}

namespace {

bool IsTraceLine(std::string_view line) {
  return line == ">" || line == "<" || line.starts_with("> ") || line.starts_with("< ") || line.starts_with("! ") ||
         line.starts_with("* ");
}

}  // namespace

ProcessResult RunQuorctl(const std::vector<std::string>& args, const QuorctlRun& run) {
  Environment env = BaseEnvironment();
  env["HOME"] = run.home;
  env["QUORCTL_DEBUG"] = "1";
  // Applied last, so a run can override HOME, QUORCTL_DEBUG and the base values.
  for (const auto& [name, value] : run.env) env[name] = value;
  ProcessOptions options = run.options;
  if (options.cwd.empty()) options.cwd = run.home;
  std::vector<std::string> argv{QuorctlBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult r = RunProcess(argv, env, options);

  std::string operator_lines;
  for (std::size_t start = 0; start < r.err.size();) {
    std::size_t end = r.err.find('\n', start);
    // The line feed stays with its line, so both texts keep their exact bytes: "a\n> b" gives
    // "a\n" to the operator and "> b" to the trace. A last line without a line feed ends at the
    // text's end.
    end = end == std::string::npos ? r.err.size() : end + 1;
    const std::string_view line = std::string_view(r.err).substr(start, end - start);
    std::string_view bare = line;
    if (bare.ends_with('\n')) bare.remove_suffix(1);
    (IsTraceLine(bare) ? r.trace : operator_lines) += line;
    start = end;
  }
  // Replaced only after the loop, because the views taken there point into r.err.
  r.err = std::move(operator_lines);
  for (const auto& secret : run.secrets) {
    // An empty string is found at position 0 of every text and would fail each check.
    if (secret.empty()) continue;
    EXPECT_EQ(r.trace.find(secret), std::string::npos) << "a token in the trace: " << r.trace;
    EXPECT_EQ(r.out.find(secret), std::string::npos) << "a token on standard output: " << r.out;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << "a token on standard error: " << r.err;
  }
  return r;
}

std::string QuorctlBinary() { return QUORCTL_BINARY; }
std::string SandboxBinary() { return QUORCTL_SANDBOX_BINARY; }
std::string BuildDir() { return QUORCTL_BUILD_DIR; }
std::string SampleCredentialHelper() { return QUORCTL_SAMPLE_HELPER; }
std::string CMakeCommand() { return QUORCTL_CMAKE; }

}  // namespace testsupport
