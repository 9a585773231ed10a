// A child process whose standard input, output and error are a pseudo-terminal,
// as when a user sits at it. The test keeps the terminal's own end to type
// keys, send signals and check the terminal's settings while and after the
// child runs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>

namespace testsupport {

class PtyChild {
 public:
  // Runs `body` in the child (its controlling terminal is the pty); the child
  // exits with status 0 when `body` returns.
  explicit PtyChild(const std::function<void()>& body);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  bool started() const { return pid_ > 0; }
  // True once the child has switched echo off, i.e. it is reading a secret.
  bool WaitUntilReading();
  void Type(const std::string& keys);
  void Signal(int sig);
  // Waits for the child to end; returns its wait status (-1 on time-out).
  int Wait();
  // All the child wrote to the terminal (call after Wait).
  std::string Output();
  // The terminal's modes are the ones it started with: echo, canonical input, signal keys.
  bool Restored() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  struct termios initial_ {};
};

}  // namespace testsupport
