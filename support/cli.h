// A small command framework: a tree of commands with GNU-style flags,
// generated help and usage, and the error/usage reporting operators expect.
// It knows nothing of the tool built on it.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace support::cli {

class Command;

// A run or start-up hook: the chosen command and its positional arguments.
using Hook = std::function<Error(Command&, const std::vector<std::string>&)>;

struct Flag {
  std::string name;
  char shorthand = 0;  // 0: no one-letter form
  std::string usage;
  std::string default_text;
  bool is_bool = false;
  std::string* text_target = nullptr;
  bool* bool_target = nullptr;
  // Accepted anywhere but listed in no help or usage text.
  bool hidden = false;
  // For a text flag: the only values accepted; empty: any text.
  std::vector<std::string> choices;
  // Whether the command line gave this flag (a default is not a choice).
  bool changed = false;

  Error Set(std::string_view value);
  std::string Display() const;  // "-f, --flatten" or "--config"
  // The usage as help shows it: with ' (default "x")' unless the default is
  // the zero value.
  std::string UsageWithDefault() const;
};

class FlagSet {
 public:
  Flag& String(std::string* target, std::string name, std::string default_value, std::string usage);
  Flag& String(std::string* target, std::string name, char shorthand, std::string default_value, std::string usage);
  void Bool(bool* target, std::string name, char shorthand, bool default_value, std::string usage);

  const Flag* Lookup(std::string_view name) const;
  bool Empty() const { return flags_.empty(); }
  const std::vector<std::shared_ptr<Flag>>& All() const { return flags_; }
  void Add(std::shared_ptr<Flag> flag);

 private:
  std::vector<std::shared_ptr<Flag>> flags_;
};

// The help/usage text of a block of flags, one line per visible flag in name order.
std::string FlagUsages(std::vector<std::shared_ptr<Flag>> flags);

// "invalid argument "5x" for "--parallel" flag: <why>": the text of a flag
// value refused while parsing, or later by the command that reads it.
Error InvalidFlagValue(std::string_view value, std::string_view flag_display, const std::string& why);

class Command {
 public:
  std::string use;       // "lookup <APPLIANCE_ID>": the first word is the name
  std::string short_help;
  std::string long_help;
  std::string example;
  Hook run;                 // absent: the command only groups others
  Hook persistent_pre_run;  // runs before the run hook of this command or any beneath it
  bool hidden = false;      // runs when named, but no help lists or suggests it
  // Runs without the root's initialisers and any start-up hook: for an entry
  // point that must stay quiet and work whatever they would have prepared.
  bool self_contained = false;

  Command* AddCommand(std::unique_ptr<Command> child);
  FlagSet& Flags() { return local_; }
  FlagSet& PersistentFlags() { return persistent_; }

  // Runs once per execution, after flag parsing, before the start-up hook of a
  // runnable command. Registered on the root.
  void AddInitializer(std::function<void()> fn) { initializers_.push_back(std::move(fn)); }

  std::string Name() const;
  std::string CommandPath() const;
  std::string UseLine() const;
  std::string UsageString();
  std::string HelpString();
  Command& Root();
  bool Runnable() const { return static_cast<bool>(run); }

  // Children in name order.
  std::vector<Command*> Commands() const;
  Command* FindChild(std::string_view name) const;

  // Own flags and own persistent flags (with the automatic help flag).
  std::vector<std::shared_ptr<Flag>> LocalFlags();
  // Persistent flags of the ancestors.
  std::vector<std::shared_ptr<Flag>> InheritedFlags() const;
  // Everything this command accepts.
  std::vector<std::shared_ptr<Flag>> AllFlags();

  // Runs the command line (without the program name) from this root: finds the
  // command, parses flags, prints help, runs initialisers and hooks, and
  // reports a failure on `err` as "Error: ..." with the usage text. Returns the
  // failure (null on success) for the caller to map to an exit status.
  Error Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

 private:
  void EnsureHelpFlag();
  void EnsureHelpCommand(std::ostream& out, std::ostream& err);
  Error ParseFlags(const std::vector<std::string>& args, std::vector<std::string>* positional);
  Error Run(const std::vector<std::string>& args);
  std::vector<std::string> Suggestions(std::string_view typed) const;

  FlagSet local_;
  FlagSet persistent_;
  bool help_value_ = false;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  Command* help_command_ = nullptr;
  std::vector<std::function<void()>> initializers_;
};

// Edit distance between two texts, ignoring letter case (byte-wise).
int EditDistance(std::string_view a, std::string_view b);

}  // namespace support::cli
