#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunPassphrase(Invocation& inv) {
  // Index 1 exists because the row demands exactly two arguments. The reference points into
  // inv.args, so it is good only while inv lives.
  const std::string& passphrase_id = inv.args[1];
  return PrintResult(inv, inv.service.LookupPassphrase(inv.uuid, passphrase_id),
                     "Unable to look up appliance passphrase for '" + inv.UUIDText() + "'\n",
                     [&](const quorsvc::Passphrase& p) {
                       // Both IDs here are the ones asked for; the JSON below takes them from the
                       // service's answer instead.
                       inv.out << "Appliance ID: " << inv.UUIDText() << " Passphrase ID: " << passphrase_id << "\n"
                               << "Note: This is sensitive data, please secure it appropriately!\n"
                               << "\tPassphrase: " << EscapedLine(p.Passphrase) << "\n";
                     },
                     [](const quorsvc::Passphrase& p) {
                       return Json{{"id", p.ID},
                                   {"appliance_guid", p.ApplianceID.String()},
                                   {"passphrase", p.Passphrase},
                                   {"created", p.Created}};
                     });
}

}  // namespace

std::unique_ptr<Command> NewPassphraseCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "passphrase <APPLIANCE_ID> <PASSPHRASE_ID>",
          .short_help = "Retrieve the clear text version of a stored passphrase.",
          .long_help = "Retrieve the clear text version of a stored passphrase.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.\n  PASSPHRASE_ID: A string which represents the passphrase ID.",
          .example = " passphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor",
      },
      .args = {ArgRule::kExactly, 2, "Missing required arguments."},
      .token = TokenChoice::kSuperAdmin,
      .sends = quorsvc::Request::kLookupPassphrase,
      .run = RunPassphrase,
  });
}

}  // namespace cmd
