// The question a fleet run asks before it takes something away: what will
// happen, to how many lines, through which profile and service. It is asked
// on the controlling terminal, never on the standard streams, so that a list
// read from standard input cannot answer it and a script cannot be surprised
// by it; only the command's own name typed back goes on.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cmd/context.h"
#include "support/error.h"

namespace cmd {

struct Question {
  std::string command;  // what the operator types to go on
  std::string action;   // "deregister the appliances"
  std::string from;     // the --from value as given; "-" for standard input
  // The lines that will run, counted first in a regular file; nullopt when
  // the list cannot be read twice.
  std::optional<std::int64_t> lines;
  std::string profile;  // the profile's name
  std::string service;  // the profile's service URL
};

// "About to deregister the appliances on 1,204 lines of old.txt through
// profile "production" (https://api.example.net). Type "deregister" to go on: "
std::string QuestionText(const Question& question);

enum class Confirmation { kGoOn, kDeclined };

// Asks once. Declined (any other answer, the end of input, Ctrl-C): one line
// saying so on `err`. No terminal to ask on: an error that names --yes.
// `stop` is the run's: an interrupt while the question waits halts it.
support::Result<Confirmation> Confirm(const Context& ctx, const Question& question, support::Stop& stop,
                                      std::ostream& err);

// 1204 -> "1,204".
std::string WithThousands(std::int64_t n);

}  // namespace cmd
