#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewEnableAclCommand(App& app) {
  static const CommandText kText{
      .use = "enableacl <APPLIANCE_ID>",
      .short_help = "Enables all of the ACL restrictions for an appliance.",
      .long_help = "This will enable all of the ACL restrictions for an appliance.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  enableacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      [](Invocation& inv) {
        return Finish(inv, inv.NewService(inv.app.settings.adminToken).EnableAcl(inv.id), "",
                      [&](const quorsvc::Acl& acl) { PrintAcl(inv.out, acl); });
      });
}

}  // namespace cmd
