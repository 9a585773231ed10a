/*
 * Builds the question that stands before a fleet run's changes and turns the typed reply into go
 * on or declined. Confirm opens the terminal through the context, writes QuestionText there and
 * reads one line back. The question and the reply stay on the terminal, while the notice of a
 * decline goes to err.
 */
#include "cmd/fleet/confirm.h"

#include <ostream>

#include "support/quote.h"
#include "support/termsafe.h"

namespace cmd {

std::string WithThousands(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right, so an inserted comma never shifts the places still to come: 1204567
  // becomes 1204,567 with i at 7, then 1,204,567 with i at 4.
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

support::Result<Confirmation> Confirm(const Context& ctx, const Question& q, support::Stop& stop, std::ostream& err) {
  // An unset opener counts as no terminal, so both cases end in the error below.
  std::unique_ptr<Terminal> terminal = ctx.open_terminal ? ctx.open_terminal() : nullptr;
  if (!terminal) {
    return support::NewError(q.command + " --from asks before it changes anything, and there is no terminal to ask "
                             "on: give --yes to go on without asking");
  }
  terminal->Write(QuestionText(q));
  std::string answer;
  const Terminal::Read read = terminal->ReadLine(answer, stop);
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  // The right word counts only when the read ended as a line; the same text cut short by the end
  // of input declines.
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
