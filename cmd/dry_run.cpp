/*
 * Reports what a command would meet, judged from one lookup of the appliance. DryRunLine chooses
 * the verdict, and the helpers above it word the findings and build the JSON.
 */
#include "cmd/dry_run.h"

namespace cmd {

namespace {

std::string Found(const quorsvc::Appliance& a) { return "registered " + Safe(a.Created) + ", " + Safe(a.Status); }

// What a failed lookup says, on one line.
std::string Why(const quorsvc::Error& err) {
  // The service's own error, when one was received, takes precedence over the client's for status,
  // title and detail.
  const std::int64_t status = err.Received ? err.Received->Status : err.Status;
  if (status == 404) return "appliance not found (404)";
  const std::string title = err.Received ? err.Received->Title : err.Title;
  const std::string detail = err.Received ? err.Received->Detail : err.Detail;
  std::string text = Safe(title);
  if (!detail.empty()) text += ": " + Safe(detail);
  if (status > 0) text += " (" + std::to_string(status) + ")";
  return text;
}

// {"line":N,"args":[...],"dry_run":{"appliance":...}}
void PrintDryRun(const Invocation& inv, const Json& appliance) {
  const Json found = {{"appliance", appliance}};
  // Outside a fleet run there is no line, so its number and arguments are left out.
  if (!inv.line) {
    inv.out << DumpJson(Json{{"dry_run", found}}) << "\n";
    return;
  }
  inv.out << DumpJson(Json{{"line", inv.line->number}, {"args", inv.line->args}, {"dry_run", found}}) << "\n";
}

}  // namespace

void DryRunLine(Invocation& inv, const std::string& command) {
  const std::string line = "line " + std::to_string(inv.line ? inv.line->number : 0) + ": ";
  const std::string target = command + " " + inv.UUIDText();
  const auto found = inv.service.Lookup(inv.uuid);
  const bool missing = !found.ok() && (found.err->Received ? found.err->Received->Status : found.err->Status) == 404;

  // Register turns the verdict round: a found appliance is the failure and a 404 the good case.
  // Any other lookup error falls through to the general failure below.
  if (command == "register" && (found.ok() || missing)) {
    if (found.ok()) {
      // The service would refuse it: the one failure a lookup can foresee.
      const quorsvc::Error exists{"Already registered", Found(found.value), -1};
      if (inv.json()) {
        inv.Fail(exists, "");
      } else {
        // Text mode prints its own wording instead of calling Fail, so it has to set the flag
        // itself.
        inv.failed = true;
        inv.out << line << target << ": would fail: already " << Found(found.value) << "\n";
      }
    } else if (inv.json()) {
      // The null pointer becomes a JSON null: "appliance" is present but empty.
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

std::string DryRunInvalidLine(std::int64_t number, const std::string& why) {
  return "line " + std::to_string(number) + ": would fail: invalid line: " + Safe(why) + "\n";
}

std::string DryRunSummary(std::int64_t checked, std::int64_t failed) {
  return "quorctl: dry run: " + std::to_string(checked) + " lines checked, " + std::to_string(checked - failed) +
         " would be sent, " + std::to_string(failed) + " would fail\n";
}

}  // namespace cmd
