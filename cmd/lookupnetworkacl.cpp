#include "cmd/commands.h"

namespace cmd {
namespace {

// One numbered line per block (printHumanReadableCidrBlocks: a fixed name, keep it).
void printHumanReadableCidrBlocks(std::ostream& out, const std::vector<std::string>& blocks) {
  // Only this form names an empty list; printInlineCidrBlocks then prints just a tab and a line
  // end.
  if (blocks.empty()) out << "\tNone found.\n";
  for (std::size_t i = 0; i < blocks.size(); ++i) out << "\t[" << i + 1 << "] " << EscapedLine(blocks[i]) << "\n";
}

// All blocks on one line, joined by ";".
void printInlineCidrBlocks(std::ostream& out, const std::vector<std::string>& blocks) {
  std::string joined;
  for (std::size_t i = 0; i < blocks.size(); ++i) joined += (i ? ";" : "") + blocks[i];
  out << "\t" << EscapedLine(joined) << "\n";
}

struct LookupNetworkAclOptions {
  bool flatten = false;
};

support::Error RunLookupNetworkAcl(Invocation& inv, const LookupNetworkAclOptions& opts) {
  return PrintResult(inv, inv.service.LookupNetworkAcl(inv.uuid),
                     "Unable to look up the network ACL for appliance '" + inv.UUIDText() + "'\n",
                     [&](const std::vector<std::string>& blocks) {
                       inv.out << "CIDR Blocks for " << inv.UUIDText() << ":\n";
                       // Affects the text alone: the JSON printer below does not read `opts`.
                       if (opts.flatten) {
                         printInlineCidrBlocks(inv.out, blocks);
                       } else {
                         printHumanReadableCidrBlocks(inv.out, blocks);
                       }
                     },
                     [&](const std::vector<std::string>& blocks) { return NetworkAclJson(inv, blocks); });
}

}  // namespace

std::unique_ptr<Command> NewLookupNetworkAclCommand(App& app) {
  auto opts = std::make_shared<LookupNetworkAclOptions>();
  auto c = NewServiceCommand(app, {
      .text = {
          .use = "lookupnetworkacl <APPLIANCE_ID>",
          .short_help = "Retrieve a list of all the registered ACL CIDR blocks.",
          .long_help = "This command will retrieve a list of all the whitelisted CIDR blocks.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  lookupnetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kOwnOrAdmin,
      .sends = quorsvc::Request::kLookupNetworkAcl,
      .run = [opts](Invocation& inv) { return RunLookupNetworkAcl(inv, *opts); },
  });
  c->Flags().Bool(&opts->flatten, "flatten", 'f', false,
                  "Causes the list of CIDR blocks to be listed as a semi-colon delimited string instead of the human "
                  "readable format.");
  c->Flags().String(&app.settings.authToken, "auth-token", "",
                    "Specify the authentication token to use. This will override the configuration file.");
  return c;
}

}  // namespace cmd
