// The sequence every service command follows, declared once: check the
// argument count, parse the appliance UUID, run the command's own argument
// checks, choose its token, build its Service, then do its work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/app.h"
#include "quorsvc/client.h"
#include "support/cli.h"
#include "support/uuid.h"

namespace cmd {

using support::cli::Command;

struct CommandText {
  std::string use;
  std::string short_help;
  std::string long_help;
  std::string example;
};

// "At least N" ignores further arguments; "exactly N" refuses any other count.
struct ArgRule {
  enum Kind { kAtLeast, kExactly } kind;
  std::size_t count;
  const char* message;
};

inline constexpr ArgRule kOneAppliance{ArgRule::kAtLeast, 1, "Missing appliance UUID argument."};

// Which token a command sends as "X-Auth-Token" (sent as it is, also when empty).
enum class TokenChoice {
  kNone,          // no header at all
  kAdmin,         // the profile's admintoken
  kSuperAdmin,    // the profile's superadmintoken
  kManufacturer,  // the profile's mfrtoken
  kOwnOrAdmin,    // --auth-token when not empty, else the admin token
  kOwnOrPrompt,   // --auth-token when not empty, else typed at a prompt without echo
};

// What a command's own work gets once the common steps have passed.
struct Invocation {
  App& app;
  support::UUID id;                // the parsed first argument
  std::vector<std::string> args;   // all positional arguments, as typed
  std::ostream& out;
  quorsvc::Service service;        // sends the command's token

  // The canonical text of the appliance UUID, as headings and results show it.
  std::string ID() const { return id.String(); }

  // The heading line (when not empty) and the error block of a failed call.
  void PrintFailure(const quorsvc::Error& err, const std::string& heading) const;
};

// The failure text for a first argument that is no UUID.
using UUIDFailure = std::function<std::string(const std::string& typed, const support::Error& why)>;
std::string StandardUUIDFailure(const std::string& typed, const support::Error& why);

// One service command, declared: each states only what differs.
struct ServiceCommand {
  CommandText text;
  ArgRule args;
  TokenChoice token;
  std::function<support::Error(Invocation&)> run;
  // Checks of the further arguments, run before any prompt or request; may be empty.
  std::function<support::Error(const std::vector<std::string>& args)> check = nullptr;
  UUIDFailure uuid_failure = StandardUUIDFailure;
};

std::unique_ptr<Command> NewCommand(const CommandText& text);
std::unique_ptr<Command> NewServiceCommand(App& app, ServiceCommand row);

// Text the service sent, made safe to print on a terminal as one line.
std::string Safe(std::string_view text);

// "Appliance Details:" and the record's ID, Created and Status lines.
void PrintAppliance(std::ostream& out, const quorsvc::Appliance& appliance);
// "Appliance Details:" and the component's ID, Status and Path lines.
void PrintAcl(std::ostream& out, const quorsvc::Acl& acl);

// Prints the result of a call with `print`, or its failure with the heading;
// either way the command itself succeeds.
template <class T, class Print>
support::Error Finish(const Invocation& inv, const quorsvc::Result<T>& result, const std::string& heading,
                      Print print) {
  if (!result.ok()) {
    inv.PrintFailure(*result.err, heading);
    return nullptr;
  }
  print(result.value);
  return nullptr;
}

}  // namespace cmd
