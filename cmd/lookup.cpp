#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewLookupCommand(App& app) {
  static const CommandText kText{
      .use = "lookup <APPLIANCE_ID>",
      .short_help = "Look up the details for a single appliance.",
      .long_help = "Look up the details for a single appliance.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  lookup aaaaaaaa-bbbb-dddd-eeee-ffffffffffff",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      [](Invocation& inv) {
        return Finish(inv, inv.NewService(inv.app.settings.adminToken).Lookup(inv.id),
                      "Unable to look up appliance '" + inv.ID() + "'\n",
                      [&](const quorsvc::Appliance& a) { PrintAppliance(inv.out, a); });
      });
}

}  // namespace cmd
