#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunLookupAcl(Invocation& inv) {
  return PrintResult(inv, inv.service.LookupAcl(inv.uuid),
                     "Unable to look up appliance '" + inv.UUIDText() + "'\n", [&](const std::vector<quorsvc::Acl>& acls) {
                       // Printed even when the list is empty, in which case this heading is the
                       // whole text output.
                       inv.out << "ACLs defined for appliance " << inv.UUIDText() << ":\n";
                       // Numbers start at 1: acls[0] is shown as [1], with a blank line before
                       // each entry.
                       for (std::size_t i = 0; i < acls.size(); ++i)
                         inv.out << "\n[" << i + 1 << "]: " << EscapedLine(acls[i].ID) << "\n\tStatus: "
                                 << EscapedLine(acls[i].Status) << "\n\tPath: " << EscapedLine(acls[i].Path) << "\n";
                     },
                     [&](const std::vector<quorsvc::Acl>& acls) {
                       // Created as an array up front, so an appliance without ACLs still gives
                       // `acls` as [] and not null.
                       Json list = Json::array();
                       for (const auto& acl : acls) list.push_back(AclJson(acl));
                       return Json{{"appliance_guid", inv.UUIDText()}, {"acls", std::move(list)}};
                     });
}

}  // namespace

std::unique_ptr<Command> NewLookupAclCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "lookupacl <APPLIANCE_ID>",
          .short_help = "Review the status of ACL for this appliance.",
          .long_help = "Request the status of all associated ACL components.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  lookupacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kSuperAdmin,
      .sends = quorsvc::Request::kLookupAcl,
      .run = RunLookupAcl,
  });
}

}  // namespace cmd
