#include "cmd/fleet/flags.h"

#include <charconv>
#include <cstdint>

#include "support/text.h"

namespace cmd {

namespace {

// A decimal count from `low` to `high`, stored with `store`.
template <class Store>
auto Count(std::int64_t low, std::int64_t high, Store store) {
  return [low, high, store](const std::string& value, FleetSettings& s) {
    const auto n = support::ParseBoundedDecimal(value, low, high);
    if (n) store(s, *n);
    return n.has_value();
  };
}

// The value as it was given.
auto Text(std::string FleetSettings::*member) {
  return [member](const std::string& value, FleetSettings& s) {
    s.*member = value;
    return true;
  };
}

}  // namespace

const std::vector<FleetFlagRow>& FleetFlagTable() {
  static const std::vector<FleetFlagRow> table = {
      {"from", "Run the command once per line of FILE (- reads standard input).", &FleetFlags::from, false, "",
       Text(&FleetSettings::from)},
      {"parallel", "With --from: lines run at once, each over its own connection (default 8, at most 64).",
       &FleetFlags::parallel, true, "a number from 1 to " + std::to_string(kMaxParallel),
       Count(1, kMaxParallel, [](FleetSettings& s, std::int64_t n) { s.parallel = static_cast<int>(n); })},
      {"retries", "With --from: further attempts of a request that is safe to send again (default 3).",
       &FleetFlags::retries, true, "a number from 0 to " + std::to_string(kMaxRetries),
       Count(0, kMaxRetries, [](FleetSettings& s, std::int64_t n) { s.retries = static_cast<int>(n); })},
      {"rate", "With --from: at most this many requests a second (default: no limit).", &FleetFlags::rate, true,
       "requests a second, more than 0",
       [](const std::string& value, FleetSettings& s) {
         double r = 0;
         const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), r);
         if (ec != std::errc() || end != value.data() + value.size() || !(r > 0) || r > 1e6) return false;
         s.rate = r;
         return true;
       }},
      {"skip", "With --from: pass over the first N lines of FILE, to resume a run.", &FleetFlags::skip, true,
       "a number of lines", Count(0, INT64_MAX, [](FleetSettings& s, std::int64_t n) { s.skip = n; })},
      {"yes", "With --from: go on without the question asked before a run that changes appliances.", nullptr, true,
       "", nullptr, &FleetFlags::yes, &FleetSettings::yes},
      {"dry-run", "With --from: check each line and look its appliance up; send nothing that changes state.",
       nullptr, true, "", nullptr, &FleetFlags::dry_run, &FleetSettings::dry_run},
      {"max-failures", "With --from: start no new line once more than N lines, or N% of those finished, have failed.",
       &FleetFlags::max_failures, true, "a number of lines or a percentage from 0% to 100%",
       [](const std::string& value, FleetSettings& s) {
         const auto budget = FailureBudget::Parse(value);
         if (budget) s.budget = *budget;
         return budget.has_value();
       }},
      {"failed", "With --from: write each failed line to FILE, to run them again.", &FleetFlags::failed, true, "",
       Text(&FleetSettings::failed)},
  };
  return table;
}

void AddFleetFlags(Command& command, FleetFlags& flags) {
  for (const FleetFlagRow& row : FleetFlagTable()) {
    if (row.toggle) {
      command.Flags().Bool(&(flags.*row.toggle), row.name, 0, false, row.help);
      command.Flags().All().back()->hidden = true;
      continue;
    }
    command.Flags().String(&(flags.*row.value), row.name, "", row.help).hidden = true;
  }
}

support::Result<FleetSettings> ParseFleetFlags(const FleetFlags& flags) {
  FleetSettings settings;
  for (const FleetFlagRow& row : FleetFlagTable()) {
    if (row.toggle) {
      settings.*row.setting = flags.*row.toggle;
      continue;
    }
    const std::string& value = flags.*row.value;
    if (!row.parse || value.empty()) continue;
    if (!row.parse(value, settings))
      return support::cli::InvalidFlagValue(value, std::string("--") + row.name, "expected " + row.expected);
  }
  return settings;
}

support::Error CheckNoFleetFlags(const FleetFlags& flags) {
  for (const FleetFlagRow& row : FleetFlagTable()) {
    const bool given = row.toggle ? flags.*row.toggle : !(flags.*row.value).empty();
    if (row.needs_from && given)
      return support::NewError(std::string("--") + row.name + " needs --from");
  }
  return nullptr;
}

}  // namespace cmd
