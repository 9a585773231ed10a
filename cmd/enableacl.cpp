/*
 * Defines the enableacl command, which turns on the ACL of one appliance and prints the resulting
 * ACL.
 */
#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunEnableAcl(Invocation& inv) {
  return PrintResult(inv, inv.service.EnableAcl(inv.uuid), "",
                     [&](const quorsvc::Acl& acl) { PrintAcl(inv.out, acl); }, AclJson);
}

}  // namespace

// takes_away is set although this command enables something: clients may lose access, so a fleet
// run asks first.
std::unique_ptr<Command> NewEnableAclCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "enableacl <APPLIANCE_ID>",
          .short_help = "Enables all of the ACL restrictions for an appliance.",
          .long_help = "This will enable all of the ACL restrictions for an appliance.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  enableacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kToggleAcl,
      .run = RunEnableAcl,
      .takes_away = "enable the ACL of the appliances",
  });
}

}  // namespace cmd
