// A server program run by a test in the background: started with its own
// arguments and environment, its standard output and error written to a log
// file, waited for until it accepts connections on a loopback port, and
// stopped by its PID when the object goes away.
//
//   const int port = FreeLoopbackPort();
//   BackgroundProcess mock({program, "--port", std::to_string(port)}, BaseEnvironment(), dir.File("mock.log"));
//   ASSERT_TRUE(mock.WaitForPort(port, std::chrono::seconds(120))) << mock.Log();
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/testsupport/process.h"

namespace testsupport {

class BackgroundProcess {
 public:
  // args[0] is the program's path. A program that cannot be started shows
  // as one that exited at once (Running() is false, Log() says why).
  BackgroundProcess(const std::vector<std::string>& args, const Environment& env, std::string log_file);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // True once 127.0.0.1:port accepts a connection; false when the program
  // ended first or `limit` passed.
  bool WaitForPort(int port, std::chrono::milliseconds limit);
  bool Running();
  // SIGTERM, then SIGKILL when it has not ended after a few seconds.
  void Stop();

  // What the program wrote so far.
  std::string Log() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string log_file_;
  std::string start_error_;
};

// A TCP port on 127.0.0.1 that was free a moment ago, for a program that
// takes its port on the command line.
int FreeLoopbackPort();

}  // namespace testsupport
