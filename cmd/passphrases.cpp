#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewPassphrasesCommand(App& app) {
  static const CommandText kText{
      .use = "passphrases <APPLIANCE_ID>",
      .short_help = "Retrieve a list IDs of all stored passphrases for the specified appliance ID.",
      .long_help = "Retrieve a list of IDs of each passphrase that is stored for the specified appliance ID.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  passphrases aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      NotAvailableYet);
}

}  // namespace cmd
