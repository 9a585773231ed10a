#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewLookupNetworkAclCommand(App& app) {
  static const CommandText kText{
      .use = "lookupnetworkacl <APPLIANCE_ID>",
      .short_help = "Retrieve a list of all the registered ACL CIDR blocks.",
      .long_help = "This command will retrieve a list of all the whitelisted CIDR blocks.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  lookupnetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  auto flatten = std::make_shared<bool>(false);
  auto c = NewServiceCommand(app, kText, kOneAppliance, [flatten](Invocation& inv) -> support::Error {
    return NotAvailableYet(inv);
  });
  c->Flags().Bool(flatten.get(), "flatten", 'f', false,
                  "Causes the list of CIDR blocks to be listed as a semi-colon delimited string instead of the human "
                  "readable format.");
  c->Flags().String(&app.settings.authToken, "auth-token", "",
                    "Specify the authentication token to use. This will override the configuration file.");
  return c;
}

}  // namespace cmd
