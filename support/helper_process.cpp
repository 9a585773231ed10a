#include "support/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read = -1, write = -1;
  bool Open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ~Pipe() {
    Close(read);
    Close(write);
  }
};

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void Child(const HelperRun& run, int in, int out, int report, char** argv, char** envp) {
  setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ignored signals stay ignored across exec; the helper gets the defaults.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
  // A script is read by its interpreter through /dev/fd/N: that copy of the
  // descriptor must stay open across the exec.
  const int program = dup(run.fd);
  int err = errno;
  if (program >= 0) {
    fexecve(program, argv, envp);
    err = errno;
  }
  (void)!write(report, &err, sizeof err);
  _exit(127);
}

void KillGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

}  // namespace

HelperResult RunHelper(const HelperRun& run) {
  HelperResult result;
  Pipe in, out, report;
  if (!in.Open() || !out.Open() || !report.Open()) {
    result.why = std::strerror(errno);
    return result;
  }
  std::vector<char*> argv = Pointers(run.argv);
  std::vector<char*> envp = Pointers(run.env);
  const pid_t pid = fork();
  if (pid < 0) {
    result.why = std::strerror(errno);
    return result;
  }
  if (pid == 0) Child(run, in.read, out.write, report.write, argv.data(), envp.data());
  setpgid(pid, pid);  // also here: no kill may race the child's own call
  Pipe::Close(in.read);
  Pipe::Close(out.write);
  Pipe::Close(report.write);

  const auto deadline = Clock::now() + run.timeout;
  std::size_t written = 0;
  fcntl(in.write, F_SETFL, O_NONBLOCK);
  if (run.input.empty()) Pipe::Close(in.write);
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      KillGroup(pid);
      result.outcome = HelperResult::Outcome::kTimedOut;
      break;
    }
    pollfd fds[2] = {{out.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    const int n = poll(fds, in.write >= 0 ? 2 : 1, static_cast<int>(left));
    if (n < 0 && errno != EINTR) {
      result.why = std::strerror(errno);
      KillGroup(pid);
      break;
    }
    if (n <= 0) continue;
    if (in.write >= 0 && fds[1].revents) {
      const ssize_t w = write(in.write, run.input.data() + written, run.input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      // A helper that does not read its input may close it: that is its business.
      if (w < 0 && errno != EAGAIN && errno != EINTR) written = run.input.size();
      if (written == run.input.size()) Pipe::Close(in.write);
    }
    if (fds[0].revents) {
      char buf[8192];
      const ssize_t r = read(out.read, buf, sizeof buf);
      if (r < 0 && errno != EINTR && errno != EAGAIN) {
        result.why = std::strerror(errno);
        KillGroup(pid);
        break;
      }
      if (r == 0) ended = true;
      if (r > 0) result.output.append(buf, static_cast<std::size_t>(r));
      if (result.output.size() > run.max_output) {
        KillGroup(pid);
        result.outcome = HelperResult::Outcome::kTooLarge;
        break;
      }
    }
  }
  Pipe::Close(in.write);
  // Its output ended; it must still exit within the limit. (Otherwise its
  // group was killed above: it goes at once.)
  const auto running = [pid] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  };
  while (ended && running()) {
    if (Clock::now() >= deadline) {
      KillGroup(pid);
      result.outcome = HelperResult::Outcome::kTimedOut;
      ended = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_errno = 0;
  if (read(report.read, &exec_errno, sizeof exec_errno) == static_cast<ssize_t>(sizeof exec_errno)) {
    result.outcome = HelperResult::Outcome::kCannotRun;
    result.why = std::strerror(exec_errno);
    return result;
  }
  if (!ended) return result;  // timed out or too large
  if (WIFEXITED(status)) {
    result.outcome = HelperResult::Outcome::kExited;
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.outcome = HelperResult::Outcome::kSignalled;
    result.status = WTERMSIG(status);
  }
  return result;
}

}  // namespace support
