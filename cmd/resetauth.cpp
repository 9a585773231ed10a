#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunResetAuth(Invocation& inv) {
  // PrintResult returns null even after a failure, so a failed single run ends with status 0 in
  // text mode and 1 in JSON mode. With an empty heading the text error block starts with a blank
  // line.
  return PrintResult(inv, inv.service.ResetAuthToken(inv.uuid), "",
                     [&](const quorsvc::Appliance& a) {
                       // PrintAppliance ends its last line, so the token line below continues the
                       // same indented block.
                       PrintAppliance(inv.out, a);
                       inv.out << "\tAuth Token: " << EscapedLine(a.AuthToken) << "\n";
                     },
                     [](const quorsvc::Appliance& a) { return ApplianceJson(a, WithToken::kYes); });
}

}  // namespace

std::unique_ptr<Command> NewResetAuthCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "resetauth <APPLIANCE_ID>",
          .short_help = "Resets the authentication token for an appliance.",
          .long_help = "Resetting an appliances auth token will invalidate the previous authentication token and issue a new one.\n\tThis is a destructive action which cannot be reversed.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  resetauth aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .sends = quorsvc::Request::kResetAuthToken,
      .run = RunResetAuth,
      .takes_away = "reset the auth tokens of the appliances",
  });
}

}  // namespace cmd
