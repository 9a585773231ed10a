/*
 * Replaces an appliance's CIDR whitelist with the list typed as one semicolon-separated argument,
 * then shows the list the service answers with.
 */
#include "cmd/commands.h"

#include "support/text.h"

namespace cmd {

namespace {

// Indexing args[1] relies on the exact count of two, which is checked first. Only a wholly empty
// argument is refused; ";" passes and becomes two empty blocks.
support::Error CheckCidrBlocks(const std::vector<std::string>& args) {
  if (args[1].empty()) return support::NewError("Invalid CIDR blocks definition '" + args[1] + "'.");
  return nullptr;
}

support::Error RunUpdateNetworkAcl(Invocation& inv) {
  // Every ";" separates: empty pieces and blanks stay, the service judges the list.
  const auto pieces = support::Split(inv.args[1], ';');
  const std::vector<std::string> blocks(pieces.begin(), pieces.end());
  // Both printers get the list from the service's answer, not `blocks`. A failed call is reported
  // inside PrintResult, which still returns nullptr.
  return PrintResult(inv, inv.service.UpdateNetworkAcl(inv.uuid, blocks),
                     "Unable to update the network ACL for appliance '" + inv.UUIDText() + "'\n",
                     [&](const std::vector<std::string>& list) {
                       inv.out << "CIDR Blocks for " << inv.UUIDText() << ":\n";
                       // An empty list prints the heading alone.
                       for (std::size_t i = 0; i < list.size(); ++i)
                         inv.out << "\t[" << i + 1 << "] " << EscapedLine(list[i]) << "\n";
                     },
                     [&](const std::vector<std::string>& list) { return NetworkAclJson(inv, list); });
}

}  // namespace

// With kExactly, a list broken by a blank into a third argument is refused instead of losing its
// tail. The non-empty takes_away makes a fleet run ask first.
std::unique_ptr<Command> NewUpdateNetworkAclCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "updatenetworkacl <APPLIANCE_ID> <CIDR_BLOCKS>",
          .short_help = "Modify the whitelist of network CIDR blocks.",
          .long_help = "This command will update the whitelist of CIDR blocks\n\nArguments:\n  APPLIANCE_ID:\tUUIDv4 identifier of the appliance to operate with.\n  CIDR_BLOCKS:\tA semicolon separated list of valid CIDR blocks.\n\t",
          .example = "  quorctl updatenetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee 198.51.100.1/24;209.0.113.1/24",
      },
      .args = {ArgRule::kExactly, 2, "Missing appliance UUID or CIDR blocks argument."},
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kUpdateNetworkAcl,
      .run = RunUpdateNetworkAcl,
      .check = CheckCidrBlocks,
      .takes_away = "replace the network ACL of the appliances",
  });
}

}  // namespace cmd
