#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewResetAuthCommand(App& app) {
  static const CommandText kText{
      .use = "resetauth <APPLIANCE_ID>",
      .short_help = "Resets the authentication token for an appliance.",
      .long_help = "Resetting an appliances auth token will invalidate the previous authentication token and issue a new one.\n\tThis is a destructive action which cannot be reversed.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  resetauth aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      [](Invocation& inv) {
        return Finish(inv, inv.NewService(inv.app.settings.adminToken).ResetAuthToken(inv.id), "",
                      [&](const quorsvc::Appliance& a) {
                        PrintAppliance(inv.out, a);
                        inv.out << "\tAuth Token: " << Safe(a.AuthToken) << "\n";
                      });
      });
}

}  // namespace cmd
