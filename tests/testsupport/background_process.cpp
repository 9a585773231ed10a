/*
 * Starts a child program with posix_spawn, tracks whether it is still running through waitpid, and
 * probes a loopback port until the child listens. Every liveness question goes through Running(),
 * which also collects the exit status, so WaitForPort() and Stop() share the same pid_ and reaped_
 * state. The destructor calls Stop(), so the child does not outlive the object.
 */
#include "tests/testsupport/background_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/testsupport/tempdir.h"

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in addr = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& args, const Environment& env,
                                     std::string log_file)
    : log_file_(std::move(log_file)) {
  if (args.empty()) throw std::invalid_argument("BackgroundProcess: no program");
  const SpawnArrays arrays(args, env);

  // The actions run in the child in the order added: descriptor 1 must already be the log file
  // when it is copied to 2, or standard error would go to the old standard output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&pid_, arrays.argv()[0], &actions, nullptr, arrays.argv(), arrays.envp());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno. pid_ goes back to -1 so that
  // Running() and Stop() never act on an unset PID.
  if (rc != 0) {
    pid_ = -1;
    start_error_ = "cannot start " + args[0] + ": " + std::strerror(rc) + "\n";
  }
}

BackgroundProcess::~BackgroundProcess() { Stop(); }

bool BackgroundProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs and its PID once it has ended. After that
  // the kernel may reuse the PID, so reaped_ keeps Stop() from signalling it.
  if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

bool BackgroundProcess::WaitForPort(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (Accepts(port)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void BackgroundProcess::Stop() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  // 100 rounds of 50 ms give the program about 5 seconds to end by itself.
  for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
}

std::string BackgroundProcess::Log() const { return start_error_ + ReadFile(log_file_); }

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("FreeLoopbackPort: no socket");
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  // Binding port 0 lets the kernel choose a free port; getsockname then writes the chosen one into
  // addr.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("FreeLoopbackPort: cannot bind 127.0.0.1");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace testsupport
