#include "cmd/commands.h"

#include <ostream>

#include "support/passwd.h"

namespace cmd {

// The prompt of genpassphrase's appliance token. The skeleton calls it, when
// the token choice of the row (TokenChoice::kOwnOrPrompt) asks to type it; it
// lives here with the one command whose token is typed.
support::Result<std::string> GetPasswd(Context& ctx, const std::string& prompt) {
  *ctx.out << prompt << std::flush;
  return support::ReadPassword(ctx.stdin_fd, *ctx.in, *ctx.out, ctx.stdin_is_terminal);
}

namespace {

// Any non-empty ID goes to the service unchanged; it judges the rest.
support::Error CheckPassphraseID(const std::vector<std::string>& args) {
  if (args[1].empty()) return support::NewError("Invalid passphrase ID, received '" + args[1] + "'");
  return nullptr;
}

support::Error RunGenPassphrase(Invocation& inv) {
  return PrintResult(inv, inv.service.GeneratePassphrase(inv.uuid, inv.args[1]),
                     "Unable to generate a new passphrase for '" + inv.UUIDText() + "'\n", [&](const std::string& stored) {
                       inv.out << "A passphrase was successfully generated, you may request it using the following "
                                  "ID.\nAppliance ID: "
                               << inv.UUIDText() << "\n\tPassphrase ID: " << EscapedLine(stored) << "\n";
                     },
                     [&](const std::string& stored) { return Json{{"appliance_guid", inv.UUIDText()}, {"id", stored}}; });
}

}  // namespace

std::unique_ptr<Command> NewGenPassphraseCommand(App& app) {
  auto c = NewServiceCommand(app, {
      .text = {
          .use = "genpassphrase <APPLIANCE_ID> <PASSPHRASE_ID>",
          .short_help = "Generate a passphrase for the specified appliance.",
          .long_help = "Generates a new passphrase for the specified appliance and stores it in the next available ID.\n\nArguments:\n  APPLIANCE_ID:\tThe ID of the appliance.\n  PASSPHRASE_ID: A valid string with a length great-than zero and less-than or equal-to fifty characters.",
          .example = "  genpassphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor",
      },
      .args = {ArgRule::kAtLeast, 2, "Missing required arguments."},
      // The appliance authenticates as itself.
      .token = TokenChoice::kOwnOrPrompt,
      .sends = quorsvc::Request::kGeneratePassphrase,
      .run = RunGenPassphrase,
      .check = CheckPassphraseID,
  });
  c->Flags().String(&app.settings.authToken, "auth-token", "",
                    "Specify the appliance authentication token from the command line.");
  return c;
}

}  // namespace cmd
