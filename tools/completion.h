// Shell completion scripts for bash, zsh and fish, written from a command
// tree: its subcommands, every flag (hidden ones too: they are hidden only
// from the help texts) and the values a flag takes. Environment names are
// asked of the hidden entry point (cmd/complete.h) when TAB is pressed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/cli.h"

namespace docgen {

// What the value of a flag completes to.
enum class Value {
  kNone,         // a switch: no value
  kText,         // free text: nothing to offer
  kFile,         // a path
  kEnvironment,  // an environment name of the configuration file
  kChoices,      // one of the flag's choices
};

struct CompletionFlag {
  std::string name;
  char shorthand = 0;
  std::string usage;
  Value value = Value::kNone;
  std::vector<std::string> choices;
};

struct CompletionCommand {
  std::string name;  // "" for the root
  std::string description;
  std::vector<CompletionFlag> flags;  // its own, in name order
};

struct Completion {
  std::string program;
  // The completion helper, relative to the folder of the installed program.
  std::string helper;
  std::vector<CompletionFlag> global;      // the root's persistent flags
  std::vector<CompletionCommand> commands;  // the root first, then the visible subcommands
};

// Reads the tree. `kinds` names the flags whose values are paths or
// environment names; the others take text, or one of their choices.
struct ValueKind {
  std::string flag;
  Value value;
};
Completion ReadTree(support::cli::Command& root, const std::string& helper, const std::vector<ValueKind>& kinds);

// Each script is its template (tools/completion/) with every "@KEY@" filled in
// from the tree; an "@" that starts no known key stays as it is.
std::string BashScript(const Completion& c, std::string_view script);
std::string ZshScript(const Completion& c, std::string_view script);
std::string FishScript(const Completion& c, std::string_view script);

}  // namespace docgen
