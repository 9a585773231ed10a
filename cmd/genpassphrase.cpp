#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewGenPassphraseCommand(App& app) {
  static const CommandText kText{
      .use = "genpassphrase <APPLIANCE_ID> <PASSPHRASE_ID>",
      .short_help = "Generate a passphrase for the specified appliance.",
      .long_help = "Generates a new passphrase for the specified appliance and stores it in the next available ID.\n\nArguments:\n  APPLIANCE_ID:\tThe ID of the appliance.\n  PASSPHRASE_ID: A valid string with a length great-than zero and less-than or equal-to fifty characters.",
      .example = "  genpassphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor",
  };
  auto c = NewServiceCommand(app, kText, {ArgRule::kAtLeast, 2, "Missing required arguments."},
      [](Invocation& inv) -> support::Error {
        const std::string& passphrase_id = inv.args[1];
        if (passphrase_id.empty()) return support::NewError("Invalid passphrase ID, received '" + passphrase_id + "'");
        return NotAvailableYet(inv);
      });
  c->Flags().String(&app.settings.authToken, "auth-token", "",
                    "Specify the appliance authentication token from the command line.");
  return c;
}

}  // namespace cmd
