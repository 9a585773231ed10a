#include "cmd/commands.h"

#include <ostream>

#include "support/passwd.h"

namespace cmd {

support::Result<std::string> GetPasswd(Context& ctx, const std::string& prompt) {
  *ctx.out << prompt << std::flush;
  return support::ReadPassword(ctx.stdin_fd, *ctx.in, *ctx.out, ctx.stdin_is_terminal);
}

std::unique_ptr<Command> NewGenPassphraseCommand(App& app) {
  static const CommandText kText{
      .use = "genpassphrase <APPLIANCE_ID> <PASSPHRASE_ID>",
      .short_help = "Generate a passphrase for the specified appliance.",
      .long_help = "Generates a new passphrase for the specified appliance and stores it in the next available ID.\n\nArguments:\n  APPLIANCE_ID:\tThe ID of the appliance.\n  PASSPHRASE_ID: A valid string with a length great-than zero and less-than or equal-to fifty characters.",
      .example = "  genpassphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor",
  };
  auto c = NewServiceCommand(app, kText, {ArgRule::kAtLeast, 2, "Missing required arguments."},
      [](Invocation& inv) -> support::Error {
        const std::string& passphrase_id = inv.args[1];
        if (passphrase_id.empty()) return support::NewError("Invalid passphrase ID, received '" + passphrase_id + "'");
        // The appliance authenticates as itself: its token from the flag or typed at a prompt.
        std::string token = inv.app.settings.authToken;
        if (token.empty()) {
          auto typed = GetPasswd(inv.app.ctx, "Appliance Auth Token: ");
          if (!typed.ok()) return typed.err;
          token = typed.value;
        }
        return Finish(inv, inv.NewService(token).GeneratePassphrase(inv.id, passphrase_id),
                      "Unable to generate a new passphrase for '" + inv.ID() + "'\n", [&](const std::string& stored) {
                        inv.out << "A passphrase was successfully generated, you may request it using the following "
                                   "ID.\nAppliance ID: "
                                << inv.ID() << "\n\tPassphrase ID: " << Safe(stored) << "\n";
                      });
      });
  c->Flags().String(&app.settings.authToken, "auth-token", "",
                    "Specify the appliance authentication token from the command line.");
  return c;
}

}  // namespace cmd
