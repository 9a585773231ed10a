#include "cmd/context.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "support/fd_output.h"

namespace cmd {

namespace {

// The write end of the pipe a signal handler reaches the watcher through; -1
// while no run listens.
std::atomic<int> g_signal_pipe{-1};

extern "C" void OnSignal(int) {
  const int saved = errno;
  const int fd = g_signal_pipe.load();
  if (fd >= 0) {
    const char byte = 'i';
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

// SIGINT and SIGTERM passed to the run's stop while a run listens, by a
// thread that waits on a pipe the handler writes to: a handler may take no
// lock, the stop's waiters need one. SA_RESTART, so that a signal fails no
// read or write under way.
class SignalInterrupts final : public Interrupts {
 public:
  void Listen(support::Stop& stop) override {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    g_signal_pipe.store(write_fd_);
    watcher_ = std::thread([fd = read_fd_, &stop] {
      char byte = 0;
      for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == 'q') return;
        stop.Interrupt();
      }
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  void Unlisten() override {
    if (write_fd_ < 0) return;
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    g_signal_pipe.store(-1);
    const char quit = 'q';
    while (write(write_fd_, &quit, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    close(read_fd_);
    close(write_fd_);
    read_fd_ = write_fd_ = -1;
  }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::thread watcher_;
};

// /dev/tty, read a byte at a time so nothing after the answer is consumed.
// Ctrl-C while it waits halts the run's stop, which ends the read instead of
// the process, so the run can say what happened and exit with its own status.
class ControllingTerminal : public Terminal {
 public:
  explicit ControllingTerminal(int fd) : fd_(fd) {}
  ~ControllingTerminal() override { close(fd_); }

  void Write(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t n = write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  Read ReadLine(std::string& line, support::Stop& stop) override {
    line.clear();
    // The stop wakes the wait through a pipe of its own.
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return Read::kEnd;
    Read outcome = Read::kLine;
    {
      support::Stop::Watch watch(stop, [fd = wake[1]] {
        const char byte = 's';
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
      });
      for (;;) {
        if (stop.Halted()) {
          outcome = Read::kInterrupted;
          break;
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          outcome = Read::kEnd;
          break;
        }
        if (fds[1].revents != 0) continue;  // the stop: seen at the top
        char c = 0;
        const ssize_t n = read(fd_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          outcome = Read::kEnd;
          break;
        }
        if (c == '\n') break;
        line.push_back(c);
      }
    }
    close(wake[0]);
    close(wake[1]);
    return outcome;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Terminal> OpenControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<ControllingTerminal>(fd);
}

void RaisedInterrupts::Raise() {
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) {
    stop_->Interrupt();
  } else {
    ++pending_;
  }
}

void RaisedInterrupts::Listen(support::Stop& stop) {
  std::lock_guard<std::mutex> lock(mu_);
  stop_ = &stop;
  for (; pending_ > 0; --pending_) stop.Interrupt();
}

void RaisedInterrupts::Unlisten() {
  std::lock_guard<std::mutex> lock(mu_);
  stop_ = nullptr;
}

std::string InWorkingDir(const Context& ctx, const std::string& path) {
  if (path.empty() || path[0] == '/' || ctx.working_dir.empty()) return path;
  return ctx.working_dir + "/" + path;
}

std::string OutputFailure(const Context& ctx) {
  const int error = ctx.out_error ? ctx.out_error() : 0;
  return std::string("cannot write standard output: ") + (error != 0 ? std::strerror(error) : "write error");
}

Context ProcessContext() {
  Context ctx;
  // Our own buffer over descriptor 1, so that a failed write is seen with its
  // reason; standard error and input flush it first, as they did std::cout.
  // Never destroyed: the standard streams, tied to it, are flushed after
  // every static object is gone. Each entry flushes it before it returns.
  static auto& out_buf = *new support::FdOutputBuf(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);
  static auto& out = *new std::ostream(&out_buf);
  std::cerr.tie(&out);
  std::cin.tie(&out);
  ctx.in = &std::cin;
  ctx.out = &out;
  ctx.err = &std::cerr;
  ctx.out_error = [] { return out_buf.error(); };
  ctx.stdin_fd = STDIN_FILENO;
  ctx.interrupts = std::make_shared<SignalInterrupts>();
  ctx.stdin_is_terminal = isatty(STDIN_FILENO) == 1;
  ctx.stdout_is_terminal = isatty(STDOUT_FILENO) == 1;
  ctx.stderr_is_terminal = isatty(STDERR_FILENO) == 1;
  ctx.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  ctx.open_terminal = OpenControllingTerminal;
  if (char* cwd = getcwd(nullptr, 0)) {
    ctx.working_dir = cwd;
    std::free(cwd);
  }
  return ctx;
}

}  // namespace cmd
