#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewPassphraseCommand(App& app) {
  static const CommandText kText{
      .use = "passphrase <APPLIANCE_ID> <PASSPHRASE_ID>",
      .short_help = "Retrieve the clear text version of a stored passphrase.",
      .long_help = "Retrieve the clear text version of a stored passphrase.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.\n  PASSPHRASE_ID: A string which represents the passphrase ID.",
      .example = " passphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor",
  };
  return NewServiceCommand(app, kText, {ArgRule::kExactly, 2, "Missing required arguments."},
      NotAvailableYet);
}

}  // namespace cmd
