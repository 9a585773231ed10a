// The sequence every service command follows, declared once: check the
// argument count, parse the appliance UUID, run the command's own argument
// checks, choose its token, build its Service, then do its work.
#pragma once

#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/app.h"
#include "quorsvc/client.h"
#include "support/cli.h"
#include "support/uuid.h"

namespace cmd {

using support::cli::Command;
// What a command prints in JSON mode; members keep the order they were added.
using Json = nlohmann::ordered_json;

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

// One input line of a fleet run, as its JSON objects name it.
struct FleetLine {
  std::int64_t number = 0;              // in the input, counted from 1
  std::vector<std::string> args;        // as the line gives them
  std::function<int()> attempts;        // of the last request sent for it
  // Why that request's failure was not sent again although it could have
  // been; empty when it was not such a failure. May be empty itself.
  std::function<std::string()> not_retried;
};

// The one JSON object a fleet line prints: {"line", "args", `key`: value}.
// An "error" value gets the attempts of the line's last request as well.
Json FleetLineJson(const FleetLine& line, const char* key, Json value);

// What JSON mode reports of a failure: what the server said when the command
// does not translate its answer's status, else the translated fields.
quorsvc::Error::Answer Reported(const quorsvc::Error& err);

// What a command's own work gets once the common steps have passed.
struct Invocation {
  App& app;
  support::UUID uuid;              // the parsed first argument
  std::vector<std::string> args;   // all positional arguments, as typed
  std::ostream& out;
  quorsvc::Service service;        // sends the command's token
  // Set in a fleet run: JSON objects name the line, and nobody is asked anything.
  const FleetLine* line = nullptr;
  // Whether Fail was called.
  mutable bool failed = false;

  // The canonical text of the appliance UUID, as headings and results show it.
  std::string UUIDText() const { return uuid.String(); }

  bool json() const { return app.json(); }
  // Whether the operator can be asked (the audit log's next page).
  bool interactive() const { return line == nullptr; }

  // Reports a failed call. Text: the heading line (when not empty) and the
  // error block. JSON: the error object, and the run ends with status 1.
  void Fail(const quorsvc::Error& err, const std::string& heading) const;
  // One JSON value on one line.
  void PrintJson(const Json& value) const;
};

// Valid UTF-8 JSON on one line: invalid bytes become U+FFFD, and DEL and the
// C1 controls are escaped as well, so no raw control reaches a terminal.
std::string DumpJson(const Json& value);


// The failure text for a first argument that is no UUID.
using UUIDFailure = std::function<std::string(const std::string& typed, const support::Error& why)>;
std::string StandardUUIDFailure(const std::string& typed, const support::Error& why);

// One service command, declared: each states only what differs.
struct ServiceCommand {
  CommandText text;
  ArgRule args;
  TokenChoice token;
  // The request that does its work: what a dry run may foresee of it.
  quorsvc::Request sends;
  std::function<support::Error(Invocation&)> run;
  // Checks of the further arguments, run before any prompt or request; may be empty.
  std::function<support::Error(const std::vector<std::string>& args)> check = nullptr;
  UUIDFailure uuid_failure = StandardUUIDFailure;
  // What a fleet run of it takes away, as the question before such a run says
  // it ("deregister the appliances"); empty: it never asks.
  std::string takes_away = {};
};

// The checks every argument list passes before anything is sent, in the order
// the command runs them: count, UUID, the row's own check.
support::Result<support::UUID> CheckArguments(const ServiceCommand& row, const std::vector<std::string>& args);

// The command's name: the first word of its use line.
std::string CommandName(const ServiceCommand& row);

// What every Service of a command starts from: the profile's DSN, `token`,
// the world's client (null: libcurl), the request time-out, and the trace when
// QUORCTL_DEBUG asks (the token files are read only then). No retries.
quorsvc::ServiceOptions AppServiceOptions(App& app, const std::optional<std::string>& token);
// Where QUORCTL_DEBUG sends the trace; null when it is off.
std::ostream* TraceStream(const App& app);

std::unique_ptr<Command> NewCommand(const CommandText& text);
std::unique_ptr<Command> NewServiceCommand(App& app, ServiceCommand row);

// Text the service sent, made safe to print on a terminal as one line.
std::string EscapedLine(std::string_view text);

// "Appliance Details:" and the record's ID, Created and Status lines.
void PrintAppliance(std::ostream& out, const quorsvc::Appliance& appliance);
// "Appliance Details:" and the component's ID, Status and Path lines.
void PrintAcl(std::ostream& out, const quorsvc::Acl& acl);

// The record as JSON: id, created, status, and auth_token when asked for.
enum class WithToken { kNo, kYes };
Json ApplianceJson(const quorsvc::Appliance& appliance, WithToken token);
// The component as JSON: id, status, path, appliance_guid.
Json AclJson(const quorsvc::Acl& acl);

// The whitelist as JSON: appliance_guid and cidr_blocks.
Json NetworkAclJson(const Invocation& inv, const std::vector<std::string>& blocks);

// Prints the result of a call (with `print`, or as the JSON `to_json` makes of
// it), or reports its failure under the heading; the command itself succeeds.
template <class T, class Print, class ToJson>
support::Error PrintResult(const Invocation& inv, const quorsvc::Result<T>& result, const std::string& heading,
                           Print print, ToJson to_json) {
  if (!result.ok()) {
    inv.Fail(*result.err, heading);
  } else if (inv.json()) {
    inv.PrintJson(to_json(result.value));
  } else {
    print(result.value);
  }
  return nullptr;
}

}  // namespace cmd
