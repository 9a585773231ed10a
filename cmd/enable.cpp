#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewEnableCommand(App& app) {
  static const CommandText kText{
      .use = "enable <APPLIANCE_ID>",
      .short_help = "Enable a previously disabled appliance.",
      .long_help = "This command allows a user to enable an appliance that was previously disabled.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  enable aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      [](Invocation& inv) {
        return Finish(inv, inv.NewService(inv.app.settings.adminToken).Enable(inv.id),
                      "Unable to enable appliance '" + inv.ID() + "'\n",
                      [&](const quorsvc::Appliance& a) { PrintAppliance(inv.out, a); });
      });
}

}  // namespace cmd
