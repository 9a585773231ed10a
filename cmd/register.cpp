#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewRegisterCommand(App& app) {
  static const CommandText kText{
      .use = "register <APPLIANCE_ID>",
      .short_help = "Register an appliance",
      .long_help = "This command allows the user to register a new appliance with the API.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  register aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, {ArgRule::kExactly, 1, "Missing the required UUID argument."},
      NotAvailableYet,
      [](const std::string& typed, const support::Error& why) {
        return "Unable to parse supplied UUID '" + typed + "': " + why->Error();
      });
}

}  // namespace cmd
