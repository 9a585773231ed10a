#include "cmd/commands.h"

namespace cmd {

namespace {

// Hands PrintResult the service's answer, the error text and two printers; the JSON one passes
// WithToken::kNo, while the text one leaves the choice of fields to PrintAppliance.
support::Error RunLookup(Invocation& inv) {
  return PrintResult(inv, inv.service.Lookup(inv.uuid),
                     "Unable to look up appliance '" + inv.UUIDText() + "'\n",
                     [&](const quorsvc::Appliance& a) { PrintAppliance(inv.out, a); },
                     [](const quorsvc::Appliance& a) { return ApplianceJson(a, WithToken::kNo); });
}

}  // namespace

std::unique_ptr<Command> NewLookupCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "lookup <APPLIANCE_ID>",
          .short_help = "Look up the details for a single appliance.",
          .long_help = "Look up the details for a single appliance.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  lookup aaaaaaaa-bbbb-dddd-eeee-ffffffffffff",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kLookup,
      .run = RunLookup,
  });
}

}  // namespace cmd
