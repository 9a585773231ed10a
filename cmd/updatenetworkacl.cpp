#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewUpdateNetworkAclCommand(App& app) {
  static const CommandText kText{
      .use = "updatenetworkacl <APPLIANCE_ID> <CIDR_BLOCKS>",
      .short_help = "Modify the whitelist of network CIDR blocks.",
      .long_help = "This command will update the whitelist of CIDR blocks\n\nArguments:\n  APPLIANCE_ID:\tUUIDv4 identifier of the appliance to operate with.\n  CIDR_BLOCKS:\tA semicolon separated list of valid CIDR blocks.\n\t",
      .example = "  quorctl updatenetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee 198.51.100.1/24;209.0.113.1/24",
  };
  return NewServiceCommand(app, kText, {ArgRule::kExactly, 2, "Missing appliance UUID or CIDR blocks argument."},
      [](Invocation& inv) -> support::Error {
        const std::string& blocks = inv.args[1];
        if (blocks.empty()) return support::NewError("Invalid CIDR blocks definition '" + blocks + "'.");
        return NotAvailableYet(inv);
      });
}

}  // namespace cmd
