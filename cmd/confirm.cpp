/*
 * Asks on the controlling terminal, not on the standard streams, whether a run may go on, and
 * takes only the command's own name as a yes. Confirm writes the text from QuestionText, then
 * ReadLine waits for a line, the end of input or a halted stop.
 */
#include "cmd/confirm.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ostream>

#include "support/quote.h"
#include "support/termsafe.h"

namespace cmd {

namespace {

// /dev/tty, read a byte at a time so nothing after the answer is consumed.
// Ctrl-C while it waits halts the run's stop, which ends the read instead of
// the process, so the run can say what happened and exit with its own status.
class ControllingTerminal : public Terminal {
 public:
  explicit ControllingTerminal(int fd) : fd_(fd) {}
  ~ControllingTerminal() override { close(fd_); }

  // A short write goes on with the remaining text; an error other than EINTR ends the call without
  // a report.
  void Write(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t n = write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // After kEnd or kInterrupted, `line` may hold a partly typed answer, so callers must check the
  // outcome before the text.
  Read ReadLine(std::string& line, support::Stop& stop) override {
    line.clear();
    // The stop wakes the wait through a pipe of its own.
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return Read::kEnd;
    Read outcome = Read::kLine;
    {
      // The inner block ends the watch before the pipe is closed; otherwise its callback could
      // write to a closed or reused descriptor.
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
        // Tested before the terminal, so a stop wins over input that is ready in the same round.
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

std::string WithThousands(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right, so earlier positions stay valid: 1234567 becomes 1234,567, then
  // 1,234,567. Three digits or fewer get no comma.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return n < 0 ? "-" + digits : digits;
}

// With 1200 lines from ids.txt the list reads "1,200 lines of ids.txt"; without a count, "the
// lines of ids.txt".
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

support::Result<Confirmation> Confirm(const Context& ctx, const Question& q, support::Stop& stop, std::ostream& err) {
  std::unique_ptr<Terminal> terminal = ctx.open_terminal ? ctx.open_terminal() : nullptr;
  if (!terminal) {
    return support::NewError(q.command + " --from asks before it changes anything, and there is no terminal to ask "
                             "on: give --yes to go on without asking");
  }
  terminal->Write(QuestionText(q));
  std::string answer;
  const Terminal::Read read = terminal->ReadLine(answer, stop);
  // A line ended by CR LF keeps its CR, which would make the right word compare unequal.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  // Both tests are needed: the right word cut off by the end of input or an interrupt is no
  // consent. The match is exact, case and spaces included.
  if (read == Terminal::Read::kLine && answer == q.command) return Confirmation::kGoOn;
  // The terminal's cursor sits after the question or a ^C: end its line.
  if (read != Terminal::Read::kLine) terminal->Write("\n");
  // Null here means a whole line was read but held another word.
  const char* why = read == Terminal::Read::kInterrupted ? "interrupted"
                    : read == Terminal::Read::kEnd       ? "no answer"
                                                         : nullptr;
  err << "quorctl: not confirmed: "
      << (why ? std::string(why) : "the answer was not " + support::Quote(q.command)) << "; nothing was sent\n"
      << std::flush;
  return Confirmation::kDeclined;
}

}  // namespace cmd
