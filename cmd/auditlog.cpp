#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewAuditLogCommand(App& app) {
  static const CommandText kText{
      .use = "auditlog <APPLIANCE_ID>",
      .short_help = "Retrieves a paginated set of results from the audit log.",
      .long_help = "Retrieves a paginated set of results from the audit log.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  auditlog aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  struct Options {
    std::string start;
    std::string end;
  };
  auto opts = std::make_shared<Options>();
  auto c = NewServiceCommand(app, kText, kOneAppliance, [opts](Invocation& inv) -> support::Error {
    return NotAvailableYet(inv);
  });
  c->Flags().String(&opts->start, "start", "", "Include entries after and including this date from midnight.");
  c->Flags().String(&opts->end, "end", "", "Include entries before and including this date till midnight.");
  return c;
}

}  // namespace cmd
