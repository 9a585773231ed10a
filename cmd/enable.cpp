/*
 * Defines the enable command, which sends the status change for one appliance and prints the
 * appliance that comes back.
 */
#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunEnable(Invocation& inv) {
  // Passes its own failure text, where disable passes an empty one.
  return PrintResult(inv, inv.service.Enable(inv.uuid),
                     "Unable to enable appliance '" + inv.UUIDText() + "'\n",
                     [&](const quorsvc::Appliance& a) { PrintAppliance(inv.out, a); },
                     [](const quorsvc::Appliance& a) { return ApplianceJson(a, WithToken::kNo); });
}

}  // namespace

// takes_away is left empty, and that is why a fleet run of this command starts without a question.
std::unique_ptr<Command> NewEnableCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "enable <APPLIANCE_ID>",
          .short_help = "Enable a previously disabled appliance.",
          .long_help = "This command allows a user to enable an appliance that was previously disabled.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  enable aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kSetStatus,
      .run = RunEnable,
  });
}

}  // namespace cmd
