/*
 * Runs a function in a forked child on a new pseudo-terminal, so a test can type keys, send
 * signals and compare terminal modes. The parent keeps both ends: keys and output pass through
 * master_, while slave_ lets it read the modes even after the child has ended.
 */
#include "tests/testsupport/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace testsupport {

using namespace std::chrono_literals;

PtyChild::PtyChild(const std::function<void()>& body) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
  tcgetattr(slave_, &initial_);
  // Output still buffered at the fork would be copied into the child and could be printed twice.
  std::cout.flush();
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one with TIOCSCTTY, which lets typed
    // control keys raise signals in the child.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
    close(master_);
    body();
    std::cout.flush();
    _exit(0);
  }
}

PtyChild::~PtyChild() {
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  close(slave_);
}

bool PtyChild::WaitUntilReading() {
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    struct termios t {};
    if (tcgetattr(slave_, &t) == 0 && !(t.c_lflag & ECHO)) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

void PtyChild::Type(const std::string& keys) {
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void PtyChild::Signal(int sig) { kill(pid_, sig); }

int PtyChild::Wait() {
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Keeps the destructor from signalling a pid that has been reaped and may be reused.
      waited_ = true;
      return status;
    }
    std::this_thread::sleep_for(2ms);
  }
  return -1;
}

std::string PtyChild::Output() {
  std::string out;
  // Without O_NONBLOCK the last read would wait for more output instead of ending the loop.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  char buf[4096];
  for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

bool PtyChild::Restored() const {
  struct termios now {};
  return tcgetattr(slave_, &now) == 0 && now.c_lflag == initial_.c_lflag && (now.c_lflag & ECHO) &&
         (now.c_lflag & ICANON) && (now.c_lflag & ISIG) && now.c_iflag == initial_.c_iflag;
}

}  // namespace testsupport
