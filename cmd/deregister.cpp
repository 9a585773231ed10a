/*
 * Defines the deregister command: its handler sends the request for one appliance and confirms it
 * as text or JSON.
 */
#include "cmd/commands.h"

namespace cmd {

namespace {

// A refusal is reported through inv.Fail and null is still returned, since a fleet run prints a
// returned error as an invalid line.
support::Error RunDeregister(Invocation& inv) {
  if (auto err = inv.service.Deregister(inv.uuid)) {
    inv.Fail(*err, "");
  } else if (inv.json()) {
    inv.PrintJson({{"id", inv.UUIDText()}, {"deregistered", true}});
  } else {
    inv.out << "The appliance was successfully deregistered.\n";
  }
  return nullptr;
}

}  // namespace

// A non-empty takes_away makes a fleet run ask first.
std::unique_ptr<Command> NewDeregisterCommand(App& app) {
  return NewServiceCommand(app, {
      .text = {
          .use = "deregister <APPLIANCE_ID>",
          .short_help = "Deregister an appliance from the API. ",
          .long_help = "This command allows the user to deregister an appliance as long as it was registered within 24 hours.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  deregister aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kManufacturer,
      .sends = quorsvc::Request::kDeregister,
      .run = RunDeregister,
      .takes_away = "deregister the appliances",
  });
}

}  // namespace cmd
