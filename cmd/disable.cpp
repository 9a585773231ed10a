#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewDisableCommand(App& app) {
  static const CommandText kText{
      .use = "disable <APPLIANCE_ID>",
      .short_help = "Marks the appliance as disabled within the appliance API.",
      .long_help = "Disables an appliance, a disabled appliance will no longer be allowed to interact with the API.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  disable aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      [](Invocation& inv) {
        return Finish(inv, inv.NewService(inv.app.settings.adminToken).Disable(inv.id), "",
                      [&](const quorsvc::Appliance& a) { PrintAppliance(inv.out, a); });
      });
}

}  // namespace cmd
