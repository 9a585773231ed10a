/*
 * Tells what a fleet line would meet by looking its appliance up instead of doing the command's
 * own work. DryRunLineRunner first checks the line, then hands it to an inner ServiceLineRunner
 * built on a copy of the command's row whose work is DryRunLine. DryRunLine picks the verdict from
 * the lookup's result and from whether the command creates appliances, and reports it as JSON or
 * text.
 */
#include "cmd/fleet/dry_run.h"

namespace cmd {

namespace {

std::string Found(const quorsvc::Appliance& a) { return "registered " + EscapedLine(a.Created) + ", " + EscapedLine(a.Status); }

// What a failed lookup says, on one line.
std::string Why(const quorsvc::Error& err) {
  const quorsvc::Error::Answer shown = Reported(err);
  if (shown.Status == 404) return "appliance not found (404)";
  // Detail and status are added only when present: title Busy, detail try later and status 503
  // give Busy: try later (503).
  std::string text = EscapedLine(shown.Title);
  if (!shown.Detail.empty()) text += ": " + EscapedLine(shown.Detail);
  if (shown.Status > 0) text += " (" + std::to_string(shown.Status) + ")";
  return text;
}

// {"line":N,"args":[...],"dry_run":{"appliance":...}}
void PrintDryRun(const Invocation& inv, const Json& appliance) {
  const Json found = {{"appliance", appliance}};
  inv.out << DumpJson(inv.line ? FleetLineJson(*inv.line, "dry_run", found) : Json{{"dry_run", found}}) << "\n";
}

}  // namespace

void DryRunLine(Invocation& inv, const std::string& command, quorsvc::Request sends) {
  const std::string line = "line " + std::to_string(inv.line ? inv.line->number : 0) + ": ";
  const std::string target = command + " " + inv.UUIDText();
  const auto found = inv.service.Lookup(inv.uuid);
  const bool missing = !found.ok() && Reported(*found.err).Status == 404;

  // A command that creates the appliance fails where it exists already.
  if (quorsvc::CreatesAppliance(sends) && (found.ok() || missing)) {
    // Any other failed lookup, such as a 500, skips this branch even for a creating command, since
    // it does not show whether the appliance exists.
    if (found.ok()) {
      // The service would refuse it: the one failure a lookup can foresee.
      const quorsvc::Error exists{"Already registered", Found(found.value), -1};
      if (inv.json()) {
        inv.Fail(exists, "");
      } else {
        inv.failed = true;
        inv.out << line << target << ": would fail: already " << Found(found.value) << "\n";
      }
    } else if (inv.json()) {
      PrintDryRun(inv, nullptr);
    } else {
      inv.out << line << "would " << target << ": not registered yet\n";
    }
    return;
  }
  if (!found.ok()) {
    if (inv.json()) {
      inv.Fail(*found.err, "");
    } else {
      inv.failed = true;
      inv.out << line << target << ": would fail: " << Why(*found.err) << "\n";
    }
    return;
  }
  if (inv.json()) {
    PrintDryRun(inv, ApplianceJson(found.value, WithToken::kNo));
  } else {
    inv.out << line << "would " << target << ": " << Found(found.value) << "\n";
  }
}

namespace {

ServiceCommand WithLookup(const ServiceCommand& row) {
  ServiceCommand lookup = row;
  // Name and request are captured by value, so the stored function does not depend on the row
  // passed in.
  lookup.run = [name = CommandName(row), sends = row.sends](Invocation& inv) {
    DryRunLine(inv, name, sends);
    // A line that would fail is marked on inv, not by this return value, which stays empty.
    return support::Error();
  };
  return lookup;
}

}  // namespace

// lookups_ is built from lookup_row_, so lookup_row_ must stay declared before it. row_ is a
// reference, so the caller's row must outlive this runner.
DryRunLineRunner::DryRunLineRunner(App& app, const ServiceCommand& row, const std::optional<std::string>& token,
                                   int workers, int retries, double rate, std::shared_ptr<support::Stop> stop,
                                   SharedStderr& err)
    : app_(app),
      row_(row),
      lookup_row_(WithLookup(row)),
      lookups_(app, lookup_row_, token, workers, retries, rate, std::move(stop), err) {}

LineResult DryRunLineRunner::Run(int worker, const InputLine& input, LineGate& gate) {
  const auto id = CheckLine(row_, input);
  // A line that fails the check never reaches the lookup.
  if (id.ok()) return lookups_.Run(worker, input, gate);
  // What the run would refuse, said as a dry run says it.
  if (app_.json()) return LineResult{RefusedLine(app_, FleetLine{input.number, input.args, nullptr, nullptr}, id.err)};
  return LineResult{"line " + std::to_string(input.number) + ": would fail: invalid line: " + EscapedLine(id.err->Error()) +
                    "\n"};
}

}  // namespace cmd
