/*
 * Puts a question to the operator on the controlling terminal and turns the reply into a
 * Confirmation. Confirm opens the terminal, writes QuestionText and reads one line; an answer
 * equal to the command's name goes on, and other answers decline with a reason on err. During the
 * read SIGINT has a handler of its own that sets g_interrupted, and the former handler is put back
 * before ReadLine returns.
 */
#include "cmd/confirm.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ostream>

#include "support/quote.h"
#include "support/termsafe.h"

namespace cmd {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int) { g_interrupted.store(true); }

// /dev/tty, read a byte at a time so nothing after the answer is consumed.
// Ctrl-C while it waits ends the read instead of the process, so the run can
// say what happened and exit with its own status.
class ControllingTerminal : public Terminal {
 public:
  explicit ControllingTerminal(int fd) : fd_(fd) {}
  ~ControllingTerminal() override { close(fd_); }

  void Write(std::string_view text) override {
    while (!text.empty()) {
      // A write may take only part of the text, so the rest is sent in the next round; an error
      // other than EINTR drops it without a report.
      const ssize_t n = write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  Read ReadLine(std::string& line) override {
    line.clear();
    // Cleared before the handler goes in, so that an earlier Ctrl-C does not end this read and a
    // new one is not wiped out.
    g_interrupted.store(false);
    // No SA_RESTART: the signal ends the blocked read with EINTR.
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    sigaction(SIGINT, &sa, &old);
    Read outcome = Read::kLine;
    for (;;) {
      char c = 0;
      const ssize_t n = read(fd_, &c, 1);
      // Looked at before the result of read, so a Ctrl-C wins even over a byte that arrived with
      // it.
      if (g_interrupted.load()) {
        outcome = Read::kInterrupted;
        break;
      }
      if (n < 0 && errno == EINTR) continue;
      // Input that ends before a line feed is kEnd even with text in line, so a command name
      // without Enter does not confirm.
      if (n <= 0) {
        outcome = Read::kEnd;
        break;
      }
      if (c == '\n') break;
      line.push_back(c);
    }
    sigaction(SIGINT, &old, nullptr);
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

std::string WithThousands(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Going from right to left keeps the remaining positions valid: 1234567 becomes 1234,567 at i =
  // 7, then 1,234,567 at i = 4, and i = 1 stops.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return n < 0 ? "-" + digits : digits;
}

std::string QuestionText(const Question& q) {
  std::string list;
  if (q.from == "-") {
    list = "the lines of standard input";
  } else if (q.lines) {
    list = WithThousands(*q.lines) + (*q.lines == 1 ? " line of " : " lines of ") + support::TerminalSafeLine(q.from);
  } else {
    list = "the lines of " + support::TerminalSafeLine(q.from);
  }
  return "About to " + q.action + " on " + list + " through profile " + support::Quote(q.profile) + " (" +
         support::TerminalSafeLine(q.service) + "). Type " + support::Quote(q.command) + " to go on: ";
}

support::Result<Confirmation> Confirm(const Context& ctx, const Question& q, std::ostream& err) {
  std::unique_ptr<Terminal> terminal = ctx.open_terminal ? ctx.open_terminal() : nullptr;
  if (!terminal) {
    return support::NewError(q.command + " --from asks before it changes anything, and there is no terminal to ask "
                             "on: give --yes to go on without asking");
  }
  terminal->Write(QuestionText(q));
  std::string answer;
  const Terminal::Read read = terminal->ReadLine(answer);
  // A line ended by CR LF leaves the CR in the answer, which would fail the comparison.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  if (read == Terminal::Read::kLine && answer == q.command) return Confirmation::kGoOn;
  // The terminal's cursor sits after the question or a ^C: end its line.
  if (read != Terminal::Read::kLine) terminal->Write("\n");
  const char* why = read == Terminal::Read::kInterrupted ? "interrupted"
                    : read == Terminal::Read::kEnd       ? "no answer"
                                                         : nullptr;
  err << "quorctl: not confirmed: "
      << (why ? std::string(why) : "the answer was not " + support::Quote(q.command)) << "; nothing was sent\n"
      << std::flush;
  return Confirmation::kDeclined;
}

}  // namespace cmd
