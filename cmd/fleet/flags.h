// The fleet flags as one table: each row names a flag once, with its help,
// the member it fills, the setting it gives and what its value must be. The
// table drives adding the flags to a command, parsing them into settings, and
// refusing them without --from; the run reads the settings alone. A new flag
// is one row here and one member in FleetFlags and FleetSettings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cmd/fleet/failure_budget.h"
#include "cmd/fleet/fleet.h"

namespace cmd {

// The fleet flags parsed.
struct FleetSettings {
  std::string from;    // FILE, or "-" for standard input
  std::string failed;  // FILE for the failed lines; empty: none
  int parallel = kDefaultParallel;
  int retries = kDefaultFleetRetries;
  double rate = 0;  // requests a second; 0: no limit
  std::int64_t skip = 0;
  FailureBudget budget;  // --max-failures
  bool yes = false;
  bool dry_run = false;
};

struct FleetFlagRow {
  const char* name;  // without the dashes
  const char* help;
  std::string FleetFlags::*value;
  // Only with --from; the row of --from itself is the only one without.
  bool needs_from;
  // What the value must be, as the error names it ("expected ...").
  std::string expected;
  // Stores a value in the settings; false when it is not what `expected` says.
  std::function<bool(const std::string& value, FleetSettings& settings)> parse;
  // A switch instead of a value: the member it sets (`value` is then null),
  // and the setting that member gives.
  bool FleetFlags::*toggle = nullptr;
  bool FleetSettings::*setting = nullptr;
};

const std::vector<FleetFlagRow>& FleetFlagTable();

// The settings the flags give; the first bad value as an invalid-argument error.
support::Result<FleetSettings> ParseFleetFlags(const FleetFlags& flags);

// "--NAME needs --from" for the first flag given that needs it.
support::Error CheckNoFleetFlags(const FleetFlags& flags);

}  // namespace cmd
