#include "cmd/fleet/fleet.h"

#include "cmd/configuration.h"
#include "cmd/fleet/confirm.h"
#include "cmd/fleet/dry_run.h"
#include "cmd/fleet/failed_lines.h"
#include "cmd/fleet/flags.h"
#include "cmd/fleet/input.h"
#include "cmd/fleet/runner.h"
#include "cmd/fleet/scheduler.h"
#include "cmd/fleet/writer.h"
#include "support/quote.h"
#include "support/text.h"

namespace cmd {

namespace {

// The profile's service URL as the question shows it: without user information.
std::string ServiceURL(const support::URL& dsn) {
  std::string text = dsn.scheme + "://" + dsn.host + dsn.path;
  if (!dsn.raw_query.empty()) text += "?" + dsn.raw_query;
  return text;
}

// Whether the run asks first: it takes something away, and neither --yes nor
// --dry-run says otherwise.
bool Asks(const ServiceCommand& row, const FleetSettings& s) { return !row.takes_away.empty() && !s.yes && !s.dry_run; }

// Asks before the run. False when the operator did not say to go on: the line
// saying so is written, and the run ends declined.
support::Result<bool> GoAhead(App& app, const ServiceCommand& row, const FleetSettings& s,
                              std::optional<std::int64_t> lines, support::Stop& stop) {
  const Question question{CommandName(row), row.takes_away, s.from, lines,
                          app.settings.environment, ServiceURL(app.settings.dsnUrl)};
  auto answer = Confirm(app.ctx, question, stop, *app.ctx.err);
  if (!answer.ok()) return answer.err;
  return answer.value == Confirmation::kGoOn;
}

// What --failed gets for a line that cannot be run again as it was read: a
// comment, which --from passes over, naming the line and why.
std::string FailedFileLine(const InputLine& line) {
  if (line.too_long) return "# line " + std::to_string(line.number) + " was not run: " + LineTooLongText();
  return line.text;
}

}  // namespace

support::Result<int> SingleRunRetries(const App& app, const FleetFlags& flags) {
  if (support::Error err = CheckNoFleetFlags(flags)) return err;
  const auto variable = Variable(app.ctx, kRetriesVariable);
  if (!variable) return 0;
  const auto retries = support::ParseBoundedDecimal(*variable, 0, kMaxRetries);
  if (!retries) {
    return support::NewError("invalid value " + support::Quote(*variable) + " for " + kRetriesVariable +
                             ": expected a number from 0 to " + std::to_string(kMaxRetries));
  }
  return static_cast<int>(*retries);
}

support::Result<FleetSettings> CheckFleetRun(const FleetFlags& flags, const std::vector<std::string>& args) {
  if (!args.empty())
    return support::NewError("--from takes the arguments of each run from its lines; give none after the command");
  return ParseFleetFlags(flags);
}

support::Error RunFleet(App& app, const ServiceCommand& row, const FleetSettings& s,
                        const std::optional<std::string>& token) {
  auto input = LineInput::Open(app.ctx, s.from, s.skip);
  if (!input.ok()) return input.err;
  std::unique_ptr<FailedLines> failed_lines;
  if (!s.failed.empty()) {
    auto opened = FailedLines::Open(app.ctx, s.failed, s.from, input.value->fd());
    if (!opened.ok()) return opened.err;
    failed_lines = std::move(opened.value);
  }
  // One stop for the question and the run: the operator's interrupts reach
  // it from here on, and so does everything that waits.
  const auto stop = std::make_shared<support::Stop>();
  InterruptScope listening(app.ctx.interrupts.get(), *stop);
  // Counted first for the question and for the progress line's total.
  const bool asks = Asks(row, s);
  std::optional<std::int64_t> total;
  if (asks || app.ctx.stderr_is_terminal) total = input.value->CountRunningLines();
  if (asks) {
    auto go = GoAhead(app, row, s, total, *stop);
    if (!go.ok()) return go.err;
    if (!go.value) {
      app.fleet_status = FleetExitStatus(RunOutcome{.declined = true});
      return nullptr;
    }
  }
  if (failed_lines) {
    if (auto err = failed_lines->Start()) return err;
  }

  OrderedWriter writer(app, app.ctx.stderr_is_terminal ? total : std::nullopt, s.skip);
  writer.dry_run = s.dry_run;
  if (failed_lines) {
    writer.on_written = [&failed_lines](const FinishedLine& f) {
      if (f.result.failed) failed_lines->Add(FailedFileLine(f.line));
    };
  }
  std::unique_ptr<LineRunner> runner;
  if (s.dry_run) {
    runner = std::make_unique<DryRunLineRunner>(app, row, token, s.parallel, s.retries, s.rate, stop, writer.Stderr());
  } else {
    runner = std::make_unique<ServiceLineRunner>(app, row, token, s.parallel, s.retries, s.rate, stop, writer.Stderr());
  }
  FleetScheduler scheduler(*input.value, *runner, writer, *stop, s.parallel, FleetWindow(s.parallel));
  scheduler.SetFailureBudget(s.budget);
  RunEnd end;
  {
    // Standard error is tied to standard output: each write to it flushes
    // the output first. Workers trace there while this thread writes the
    // results, and a worker's flush racing this thread's could write a
    // result twice. Each result is flushed as it is written anyway.
    struct Untied {
      std::ostream& err;
      std::ostream* tied = err.tie(nullptr);
      ~Untied() { err.tie(tied); }
    } untied{*app.ctx.err};
    end = scheduler.Run();
  }
  if (failed_lines) end.failed_file = failed_lines->failure();
  app.fleet_status = FleetExitStatus(writer.Summary(end));
  return nullptr;
}

}  // namespace cmd
