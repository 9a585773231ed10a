// The sequence every service command follows: check the argument count, parse
// the appliance UUID, then do the command's own work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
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

// What a command's own work gets once the common checks have passed.
struct Invocation {
  App& app;
  support::UUID id;                // the parsed first argument
  std::vector<std::string> args;   // all positional arguments, as typed
  std::ostream& out;

  // The canonical text of the appliance UUID, as headings and results show it.
  std::string ID() const { return id.String(); }

  // A Service for the profile's DSN whose requests carry `token` as
  // "X-Auth-Token" (sent as it is, also when empty); nullopt: no credentials.
  quorsvc::Service NewService(const std::optional<std::string>& token) const;

  // The heading line (when not empty) and the error block of a failed call.
  void PrintFailure(const quorsvc::Error& err, const std::string& heading) const;
};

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

using Body = std::function<support::Error(Invocation&)>;

// The failure text for a first argument that is no UUID.
using UUIDFailure = std::function<std::string(const std::string& typed, const support::Error& why)>;
std::string StandardUUIDFailure(const std::string& typed, const support::Error& why);

std::unique_ptr<Command> NewCommand(const CommandText& text);

std::unique_ptr<Command> NewServiceCommand(App& app, const CommandText& text, ArgRule rule, Body body,
                                           UUIDFailure uuid_failure = StandardUUIDFailure);


}  // namespace cmd
