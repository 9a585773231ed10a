/*
 * Defines the disable command, which sends the status change for one appliance and prints the
 * appliance that comes back.
 */
#include "cmd/commands.h"

namespace cmd {

namespace {

// The JSON form is asked for without the appliance's token.
support::Error RunDisable(Invocation& inv) {
  return PrintResult(inv, inv.service.Disable(inv.uuid), "",
                     [&](const quorsvc::Appliance& a) { PrintAppliance(inv.out, a); },
                     [](const quorsvc::Appliance& a) { return ApplianceJson(a, WithToken::kNo); });
}

}  // namespace

// Because takes_away is filled in, a fleet run asks before it starts unless --yes or --dry-run is
// given.
std::unique_ptr<Command> NewDisableCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "disable <APPLIANCE_ID>",
          .short_help = "Marks the appliance as disabled within the appliance API.",
          .long_help = "Disables an appliance, a disabled appliance will no longer be allowed to interact with the API.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  disable aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kSetStatus,
      .run = RunDisable,
      .takes_away = "disable the appliances",
  });
}

}  // namespace cmd
