/*
 * Defines the disableacl command, which turns off the ACL of one appliance and prints the
 * resulting ACL as text or JSON.
 */
#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunDisableAcl(Invocation& inv) {
  return PrintResult(inv, inv.service.DisableAcl(inv.uuid), "",
                     [&](const quorsvc::Acl& acl) { PrintAcl(inv.out, acl); }, AclJson);
}

}  // namespace

// Shares its request kind with enableacl; the handler decides the direction. The takes_away text
// makes a fleet run put its question first.
std::unique_ptr<Command> NewDisableAclCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "disableacl <APPLIANCE_ID>",
          .short_help = "Disable the ACL restrictions for an appliance.",
          .long_help = "This will disable all ACL restrictions for an appliance. This will allow all clients with a valid authentication token to interact with the API on behalf of the appliance.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  disableacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kToggleAcl,
      .run = RunDisableAcl,
      .takes_away = "disable the ACL of the appliances",
  });
}

}  // namespace cmd
