#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewLookupAclCommand(App& app) {
  static const CommandText kText{
      .use = "lookupacl <APPLIANCE_ID>",
      .short_help = "Review the status of ACL for this appliance.",
      .long_help = "Request the status of all associated ACL components.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  lookupacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, kOneAppliance,
      NotAvailableYet);
}

}  // namespace cmd
