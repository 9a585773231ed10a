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
      NotAvailableYet);
}

}  // namespace cmd
