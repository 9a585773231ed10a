#include "cmd/fleet.h"

#include "cmd/configuration.h"
#include "cmd/fleet_flags.h"
#include "cmd/fleet_input.h"
#include "cmd/fleet_runner.h"
#include "cmd/fleet_scheduler.h"
#include "cmd/fleet_writer.h"
#include "support/quote.h"
#include "support/text.h"

namespace cmd {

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

support::Error RunFleet(App& app, const ServiceCommand& row, const FleetFlags& flags,
                        const std::optional<std::string>& token, const std::vector<std::string>& args) {
  if (!args.empty())
    return support::NewError("--from takes the arguments of each run from its lines; give none after the command");
  auto settings = ParseFleetFlags(flags);
  if (!settings.ok()) return settings.err;
  const FleetSettings& s = settings.value;
  auto input = LineInput::Open(app.ctx, flags.from, s.skip);
  if (!input.ok()) return input.err;
  std::optional<std::int64_t> total;
  if (app.ctx.stderr_is_terminal && input.value->regular()) total = CountRunningLines(app.ctx, flags.from, s.skip);

  OrderedWriter writer(app, total, s.skip);
  ServiceLineRunner runner(app, row, token, s.parallel, s.retries, s.rate, writer.StderrLock());
  FleetScheduler scheduler(*input.value, runner, writer, app.ctx.interrupts.get(), s.parallel,
                           FleetWindow(s.parallel));
  writer.Summary(scheduler.Run());
  return nullptr;
}

}  // namespace cmd
