/*
 * Checks support::ReadPassword on two routes: a plain stream held in memory, and a real terminal,
 * where a child process reads from a pseudo-terminal. On the stream route the result, the printed
 * output and the unread remainder are compared directly. On the terminal route the parent waits
 * until the child is reading, types keys or sends a signal, waits for its end, then compares what
 * the terminal showed and whether its settings were restored. Both routes turn the result into one
 * line of text, so values and errors share a table column.
 */
#include "support/passwd.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/testsupport/pty.h"

namespace {

using namespace std::chrono_literals;

// The brackets make an empty password and kept blanks visible. The error is dereferenced only when
// the result is not ok.
std::string Outcome(const support::Result<std::string>& r) {
  return r.ok() ? "result: [" + r.value + "]" : "error: " + r.err->Error();
}

TEST(ReadPassword, FromAStreamReadsOneLine) {
  const std::string a512(512, 'a');
  struct Case {
    std::string input, want, rest;
  } cases[] = {
      {"secret\nnext line\n", "result: [secret]", "next line\n"},
      {"secret\r\nnext", "result: [secret]", "next"},
      {"no line end", "result: [no line end]", ""},
      {"\n", "result: []", ""},
      {"", "error: EOF", ""},
      {"  blanks kept \t\n", "result: [  blanks kept \t]", ""},
      {a512 + "\n", "result: [" + a512 + "]", ""},
      {a512 + "\r\n", "result: [" + a512 + "]", ""},
      {a512 + "a\n", "error: maximum byte limit (512) exceeded", ""},
      {std::string(100000, 'x'), "error: maximum byte limit (512) exceeded", std::string(100000 - 514, 'x')},
  };
  // A line of 512 bytes plus "\r\n" takes 514 bytes and must pass, so the 100000-byte row expects
  // exactly 514 consumed: reading gives up there instead of draining the stream.
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(Outcome(support::ReadPassword(-1, in, out, false)), c.want) << c.input.substr(0, 40);
    EXPECT_EQ(out.str(), "") << "nothing is printed for a stream";
    // Stream buffer iterators ignore the stream's state flags, so the remainder is readable even
    // after a read that hit the end.
    std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, c.rest) << c.input.substr(0, 40);
  }
  // Compares the error value itself; the table above checks only its text.
  std::istringstream empty;
  std::ostringstream out;
  EXPECT_EQ(support::ReadPassword(-1, empty, out, false).err, support::EndOfInput());
}

TEST(ReadPassword, TerminalThatIsNoTerminalFails) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::istringstream in;
  std::ostringstream out;
  // A pipe end is a valid descriptor but has no terminal settings, so the first terminal call
  // fails.
  EXPECT_EQ(Outcome(support::ReadPassword(fds[0], in, out, true)), "error: tcgetattr: inappropriate ioctl for device");
  // The line end is printed on this failure too.
  EXPECT_EQ(out.str(), "\n");
  close(fds[0]);
  close(fds[1]);
}

// A child reading a password at a pseudo-terminal; `before` and `after` run
// in the child around the reading (to change and to probe signal dispositions).
class PtyReader : public testsupport::PtyChild {
 public:
  explicit PtyReader(void (*before)() = nullptr, void (*after)() = nullptr)
      : PtyChild([before, after] {
          // Runs first, so the reader meets the signal dispositions set here.
          if (before) before();
          const auto r = support::ReadPassword(0, std::cin, std::cout, true);
          // Runs before the result is printed, so a probe's output comes ahead of the result line.
          if (after) after();
          std::cout << Outcome(r) << std::endl;
        }) {}
};

TEST(ReadPassword, AtATerminalReadsKeysWithoutEcho) {
  const std::string a512(512, 'a');
  struct Case {
    std::string keys, want;
  } cases[] = {
      {"secret\r", "result: [secret]"},
      {"secret\n", "result: [secret]"},
      {"abc\x7f\x7f" "d\r", "result: [ad]"},
      {"\x7f\x08x\r", "result: [x]"},                          // backspace on an empty line does nothing
      {"caf\xC3\xA9\x7f\r", "result: [caf]"},                  // a whole UTF-8 character goes
      {"\xE2\x82\xAC\xF0\x9F\x98\x80\x08\r", "result: [\xE2\x82\xAC]"},
      {"tab\there\r", "result: [tab\there]"},
      {"\x04", "error: EOF"},
      {"ab\x04" "c\r", "result: [abc]"},                       // Ctrl-D with text is ignored
      {"ab\x03", "error: interrupted"},
      {"\x1a\x1c\r", "result: [\x1a\x1c]"},                    // Ctrl-Z and Ctrl-\ are plain bytes
      {a512 + "\r", "result: [" + a512 + "]"},
      {a512 + "b", "error: maximum byte limit (512) exceeded"},
  };
  // In "abc", two deletes leave "a", and "d" makes "ad". The last row has no Enter: the 513th byte
  // alone ends the read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.substr(0, 40));
    PtyReader child;
    ASSERT_TRUE(child.started());
    // Keys typed earlier could still be echoed, and Ctrl-C could raise a signal instead of
    // arriving as a byte.
    ASSERT_TRUE(child.WaitUntilReading());
    child.Type(c.keys);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // Only the line end the reader prints and the child's report: nothing typed is echoed.
    EXPECT_EQ(child.Output(), "\r\n" + c.want + "\r\n");
    EXPECT_TRUE(child.Restored());
  }
}

// What is left in the terminal's input after a failed read would reach the
// shell next and run as a command: it is discarded.
TEST(ReadPassword, AFailedReadLeavesNothingForTheShell) {
  struct Case {
    std::string keys, want;
  } cases[] = {
      {std::string(600, 'a') + "\r", "error: maximum byte limit (512) exceeded"},
      {"half\x03rm -rf ~\r", "error: interrupted"},
      {"secret\rnext command\r", "result: [secret]"},  // success: what follows stays for the shell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    PtyReader child(nullptr, [] {
      // Stays -1 if the ioctl fails, so a failure cannot pass for an empty queue.
      int pending = -1;
      ioctl(0, FIONREAD, &pending);
      std::cout << "pending: " << pending << std::endl;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitUntilReading());
    child.Type(c.keys);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string left = c.want.starts_with("result") ? "13" : "0";  // "next command\r"
    EXPECT_EQ(child.Output(), "\r\npending: " + left + "\r\n" + c.want + "\r\n");
    EXPECT_TRUE(child.Restored());
  }
}

TEST(ReadPassword, SignalsWhileReadingLeaveTheTerminalRestored) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    PtyReader child([] {
      // Value-initialised, so both the soft and the hard limit are zero.
      struct rlimit none {};
      setrlimit(RLIMIT_CORE, &none);  // SIGQUIT would dump core
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitUntilReading());
    // Without Enter the read is still waiting when the signal arrives.
    child.Type("half typed");
    child.Signal(sig);
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    // The signal ends the child before any result line, and the typed text was not echoed.
    EXPECT_EQ(child.Output(), "");
    EXPECT_TRUE(child.Restored());
  }
}

TEST(ReadPassword, AnIgnoredSignalStaysIgnored) {
  PtyReader child([] { signal(SIGHUP, SIG_IGN); });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.WaitUntilReading());
  // The signal falls between two halves of one line; the joined result shows that it neither ended
  // the read nor lost earlier keys.
  child.Type("still ");
  child.Signal(SIGHUP);
  child.Type("here\r");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Output(), "\r\nresult: [still here]\r\n");
  EXPECT_TRUE(child.Restored());
}

TEST(ReadPassword, HandlersAreRemovedAfterReading) {
  // After the reader returns, SIGTERM has the child's own handler again.
  PtyReader child([] { signal(SIGTERM, [](int) { (void)!write(1, "own handler\n", 12); }); },
                  [] { raise(SIGTERM); });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.WaitUntilReading());
  child.Type("x\r");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // raise returns only after the handler has run, so its text precedes the result. The terminal
  // turns each "\n" into "\r\n".
  EXPECT_EQ(child.Output(), "\r\nown handler\r\nresult: [x]\r\n");
  EXPECT_TRUE(child.Restored());
}

}  // namespace
