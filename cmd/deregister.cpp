#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewDeregisterCommand(App& app) {
  static const CommandText kText{
      .use = "deregister <APPLIANCE_ID>",
      .short_help = "Deregister an appliance from the API. ",
      .long_help = "This command allows the user to deregister an appliance as long as it was registered within 24 hours.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  deregister aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      [](Invocation& inv) -> support::Error {
        if (auto err = inv.NewService(inv.app.settings.mfrToken).Deregister(inv.id)) {
          inv.PrintFailure(*err, "");
        } else {
          inv.out << "The appliance was successfully deregistered.\n";
        }
        return nullptr;
      });
}

}  // namespace cmd
