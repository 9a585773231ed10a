#include "cmd/commands.h"

namespace cmd {

std::unique_ptr<Command> NewRegisterCommand(App& app) {
  static const CommandText kText{
      .use = "register <APPLIANCE_ID>",
      .short_help = "Register an appliance",
      .long_help = "This command allows the user to register a new appliance with the API.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
      .example = "  register aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
  };
  return NewServiceCommand(app, kText, {ArgRule::kExactly, 1, "Missing the required UUID argument."},
      [](Invocation& inv) -> support::Error {
        // Registration needs no credentials: the request carries no token.
        auto result = inv.NewService(std::nullopt).Register(inv.id);
        if (!result.ok()) {
          const quorsvc::Error& e = *result.err;
          return support::NewError(
              "There was an error while registering the specified appliance, see the following for more "
              "details.\n\tStatus: " +
              std::to_string(e.Status) + "\n\tTitle: " + Safe(e.Title) + "\n\tDetails: " + Safe(e.Detail) + "\n");
        }
        inv.out << "Registration was successful, details found below.\n\tAuthToken: " << Safe(result.value.AuthToken)
                << "\n";
        return nullptr;
      },
      [](const std::string& typed, const support::Error& why) {
        return "Unable to parse supplied UUID '" + typed + "': " + why->Error();
      });
}

}  // namespace cmd
