#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunPassphrases(Invocation& inv) {
  return PrintResult(inv, inv.service.LookupPassphrases(inv.uuid),
                     "Unable to look up appliance '" + inv.UUIDText() + "'\n", [&](const std::vector<std::string>& ids) {
                       inv.out << "Passphrase IDs for " << inv.UUIDText() << ":\n";
                       // The heading is already out, so an empty answer reads as the heading and
                       // this line; the loop below then does nothing.
                       if (ids.empty()) inv.out << "\tNo passphrases found.\n";
                       for (std::size_t i = 0; i < ids.size(); ++i)
                         inv.out << "\t[" << i + 1 << "]: " << EscapedLine(ids[i]) << "\n";
                     },
                     [&](const std::vector<std::string>& ids) {
                       // The vector goes in whole, so an empty one gives [] rather than a missing
                       // key, and the IDs do not pass through EscapedLine as they do in the text.
                       return Json{{"appliance_guid", inv.UUIDText()}, {"passphrase_ids", ids}};
                     });
}

}  // namespace

std::unique_ptr<Command> NewPassphrasesCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "passphrases <APPLIANCE_ID>",
          .short_help = "Retrieve a list IDs of all stored passphrases for the specified appliance ID.",
          .long_help = "Retrieve a list of IDs of each passphrase that is stored for the specified appliance ID.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  passphrases aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kSuperAdmin,
      .sends = quorsvc::Request::kLookupPassphrases,
      .run = RunPassphrases,
  });
}

}  // namespace cmd
