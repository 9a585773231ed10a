#include "cmd/commands.h"

namespace cmd {

namespace {

support::Error RunRegister(Invocation& inv) {
  auto result = inv.service.Register(inv.uuid);
  // In text mode a failed registration is the command's own error.
  if (!result.ok() && !inv.json()) {
    // Returning an error instead of calling Fail makes a single run end with status 255; a JSON
    // failure passes on to PrintResult and ends with 1.
    const quorsvc::Error& e = *result.err;
    return support::NewError(
        "There was an error while registering the specified appliance, see the following for more "
        "details.\n\tStatus: " +
        std::to_string(e.Status) + "\n\tTitle: " + EscapedLine(e.Title) + "\n\tDetails: " + EscapedLine(e.Detail) + "\n");
  }
  // The heading can stay empty: Fail writes it only in text mode, and text failures have already
  // returned above.
  return PrintResult(
      inv, result, "",
      [&](const quorsvc::Appliance& a) {
        inv.out << "Registration was successful, details found below.\n\tAuthToken: " << EscapedLine(a.AuthToken) << "\n";
      },
      [](const quorsvc::Appliance& a) { return Json{{"id", a.ID.String()}, {"auth_token", a.AuthToken}}; });
}

}  // namespace

std::unique_ptr<Command> NewRegisterCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "register <APPLIANCE_ID>",
          .short_help = "Register an appliance",
          .long_help = "This command allows the user to register a new appliance with the API.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  register aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = {ArgRule::kExactly, 1, "Missing the required UUID argument."},
      // Registration needs no credentials: the request carries no token.
      .token = TokenChoice::kNone,
      .sends = quorsvc::Request::kRegister,
      .run = RunRegister,
      .uuid_failure = [](const std::string& typed, const support::Error& why) {
        return "Unable to parse supplied UUID '" + typed + "': " + why->Error();
      },
  });
}

}  // namespace cmd
