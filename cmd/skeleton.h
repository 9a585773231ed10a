// The sequence every service command follows: check the argument count, parse
// the appliance UUID, then do the command's own work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cmd/app.h"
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
};

using Body = std::function<support::Error(Invocation&)>;

// The failure text for a first argument that is no UUID.
using UUIDFailure = std::function<std::string(const std::string& typed, const support::Error& why)>;
std::string StandardUUIDFailure(const std::string& typed, const support::Error& why);

std::unique_ptr<Command> NewCommand(const CommandText& text);

std::unique_ptr<Command> NewServiceCommand(App& app, const CommandText& text, ArgRule rule, Body body,
                                           UUIDFailure uuid_failure = StandardUUIDFailure);

// Stands in for the service call of a command until it is wired.
support::Error NotAvailableYet(const Invocation& inv);

}  // namespace cmd
