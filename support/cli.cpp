/*
 * Finds the command that a list of arguments names, parses its flags into the caller's variables
 * and runs it, or prints help or an error. Execute first adds the help command, then descends the
 * command tree by name, and hands what is left to Run, which parses flags, runs start-up hooks and
 * calls the command. Flags are shared objects, so the lists gathered for lookup, parsing and help
 * all refer to the same ones. Commands own their children and point back to their parents, through
 * which they reach inherited flags and hooks.
 */
#include "support/cli.h"

#include <algorithm>
#include <ostream>

#include "support/quote.h"
#include "support/text.h"

namespace support::cli {
namespace {

// Returned by a command run to ask for its help text instead of a failure.
const Error& HelpRequested() {
  // One static value, so that Execute can tell a request for help from a failure by comparing with
  // it.
  static const Error help = NewError("help requested");
  return help;
}

// substr cuts at the end of a shorter text, so that case compares unequal instead of reading too
// far.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Accepts just these spellings, so "yes" or "tRUE" fails. On failure `out` is left untouched.
Error ParseBool(std::string_view text, bool* out) {
  static const char* kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* t : kTrue)
    if (text == t) return *out = true, nullptr;
  for (const char* f : kFalse)
    if (text == f) return *out = false, nullptr;
  return NewError("expected true or false");
}

// The first match wins, so the order of the list decides between flags of the same name. The
// pointer is borrowed from the list's shared owner.
const Flag* FindIn(const std::vector<std::shared_ptr<Flag>>& flags, std::string_view name) {
  for (const auto& f : flags)
    if (f->name == name) return f.get();
  return nullptr;
}

// Zero marks a flag without a short form; it is tested apart so that a zero byte cannot match such
// a flag.
const Flag* FindShortIn(const std::vector<std::shared_ptr<Flag>>& flags, char c) {
  for (const auto& f : flags)
    if (f->shorthand != 0 && f->shorthand == c) return f.get();
  return nullptr;
}

// Whether an argument "--name" or "-n" is a flag that takes the next argument as
// its value; unknown flags are assumed to, as the parser would complain anyway.
bool ConsumesNext(std::string_view arg, const std::vector<std::shared_ptr<Flag>>& flags) {
  // "--name=value" brings its value along.
  if (arg.find('=') != std::string_view::npos) return false;
  if (StartsWith(arg, "--")) {
    const Flag* f = FindIn(flags, arg.substr(2));
    return !(f && f->is_bool);
  }
  if (arg.size() == 2 && arg[0] == '-') {
    const Flag* f = FindShortIn(flags, arg[1]);
    return !(f && f->is_bool);
  }
  // A lone "-" and longer groups such as "-xVALUE" are taken as complete in themselves.
  return false;
}

// The arguments that are not flags or flag values: candidates for command names.
std::vector<std::string> StripFlags(std::vector<std::string> args, const std::vector<std::shared_ptr<Flag>>& flags) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // What follows "--" is positional, so no command name is looked for there.
    if (s == "--") break;
    if (StartsWith(s, "-") && ConsumesNext(s, flags)) {
      // With at most one argument left, that one is the flag's value and no name can follow.
      if (args.size() - i - 1 <= 1) break;
      ++i;
      continue;
    }
    if (!s.empty() && s[0] != '-') names.push_back(s);
  }
  return names;
}

// The arguments without the first occurrence of the command name `x`.
std::vector<std::string> ArgsMinusFirst(std::vector<std::string> args, const std::string& x,
                                        const std::vector<std::shared_ptr<Flag>>& flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--") break;
    // Steps over flag values just as StripFlags does, so that both mean the same word. In "--out
    // list list", with a text flag "out", the second "list" is removed and the value stays.
    if (StartsWith(s, "-") && ConsumesNext(s, flags)) {
      ++i;
      continue;
    }
    if (!StartsWith(s, "-") && s == x) {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      return args;
    }
  }
  return args;
}

// The command reached, with the arguments left once the names leading to it are taken out; flags
// are still among them.
struct Found {
  Command* command;
  std::vector<std::string> args;
};

}  // namespace

Error InvalidFlagValue(std::string_view value, std::string_view flag_display, const std::string& why) {
  return NewError("invalid argument " + Quote(value) + " for " + Quote(flag_display) + " flag: " + why);
}

// The target and `changed` are written only once the value has passed its checks, so a refused
// value leaves both as they were.
Error Flag::Set(std::string_view value) {
  auto invalid = [&](const std::string& why) { return InvalidFlagValue(value, Display(), why); };
  if (!is_bool) {
    // An empty list of choices admits any text.
    if (!choices.empty() && std::find(choices.begin(), choices.end(), value) == choices.end()) {
      std::string expected = "expected ";
      // Three choices a, b and c read "expected a, b or c"; two read "expected a or b".
      for (std::size_t i = 0; i < choices.size(); ++i)
        expected += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
      return invalid(expected);
    }
    *text_target = std::string(value);
    changed = true;
    return nullptr;
  }
  bool b = false;
  if (Error e = ParseBool(value, &b)) return invalid(e->Error());
  *bool_target = b;
  changed = true;
  return nullptr;
}

std::string Flag::Display() const {
  if (shorthand) return std::string("-") + shorthand + ", --" + name;
  return "--" + name;
}

std::string Flag::UsageWithDefault() const {
  // An empty or false default tells the reader nothing and is left out of the help.
  const bool zero_default = is_bool ? default_text == "false" : default_text.empty();
  if (zero_default) return usage;
  return usage + " (default " + (is_bool ? default_text : Quote(default_text)) + ")";
}

void FlagSet::Add(std::shared_ptr<Flag> flag) { flags_.push_back(std::move(flag)); }

Flag& FlagSet::String(std::string* target, std::string name, std::string default_value, std::string usage) {
  return String(target, std::move(name), 0, std::move(default_value), std::move(usage));
}

// Writes the default to the target at once, so the variable holds a value even if the flag is
// never given. The raw pointer is kept, so the target must outlive every use of the flag. The
// returned reference stays valid as more flags are added, since each flag is allocated on its own.
Flag& FlagSet::String(std::string* target, std::string name, char shorthand, std::string default_value,
                      std::string usage) {
  *target = default_value;
  auto f = std::make_shared<Flag>();
  f->name = std::move(name);
  f->shorthand = shorthand;
  f->usage = std::move(usage);
  f->default_text = std::move(default_value);
  f->text_target = target;
  // Passes a copy of the pointer, as `f` is still needed for the return.
  Add(f);
  return *f;
}

void FlagSet::Bool(bool* target, std::string name, char shorthand, bool default_value, std::string usage) {
  *target = default_value;
  auto f = std::make_shared<Flag>();
  f->name = std::move(name);
  f->shorthand = shorthand;
  f->usage = std::move(usage);
  // UsageWithDefault compares with the exact text "false" to leave that default out.
  f->default_text = default_value ? "true" : "false";
  f->is_bool = true;
  f->bool_target = target;
  Add(std::move(f));
}

const Flag* FlagSet::Lookup(std::string_view name) const { return FindIn(flags_, name); }

std::string FlagUsages(std::vector<std::shared_ptr<Flag>> flags) {
  // The list is a copy, so removing and sorting here does not change the order in the flag set.
  std::erase_if(flags, [](const auto& f) { return f->hidden; });
  std::sort(flags.begin(), flags.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t widest = 0;
  for (const auto& f : flags) {
    // Six blanks take the place of "  -x, ", so long names line up with or without a short form.
    std::string prefix = f->shorthand ? std::string("  -") + f->shorthand + ", --" + f->name : "      --" + f->name;
    if (!f->is_bool) prefix += " string";
    widest = std::max(widest, prefix.size());
    lines.emplace_back(std::move(prefix), f->UsageWithDefault());
  }
  std::string out;
  // Pads each prefix to the widest plus three blanks: with widths 12 and 20 the padding is 11 and
  // 3, and both help texts start after 23 characters.
  for (const auto& [prefix, help] : lines)
    out += prefix + std::string(widest - prefix.size() + 3, ' ') + help + "\n";
  return out;
}

// Counts the insertions, deletions and replacements that turn one text into the other, ignoring
// ASCII case, with two rows of the usual table. "lst" and "list" are 1 apart.
int EditDistance(std::string_view a, std::string_view b) {
  const std::string s = AsciiLower(a), t = AsciiLower(b);
  std::vector<int> prev(t.size() + 1), cur(t.size() + 1);
  // Row zero: reaching the first j characters from an empty text takes j insertions.
  for (std::size_t j = 0; j <= t.size(); ++j) prev[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= s.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= t.size(); ++j) {
      const int cost = s[i - 1] == t[j - 1] ? 0 : 1;
      // The three candidates are a deletion, an insertion, and a replacement that is free when the
      // characters match.
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    std::swap(prev, cur);
  }
  // The swap has left the last finished row in prev. With an empty first text no row was computed,
  // and this is the length of the second.
  return prev[t.size()];
}

// The child keeps a raw pointer to this command, which must therefore stay at its address. The
// returned pointer stays valid as children are added, since the vector moves only the owning
// pointers.
Command* Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

std::string Command::Name() const {
  // "help [command]" gives "help"; without a blank the position is npos and the whole text is the
  // name.
  const auto space = use.find(' ');
  return use.substr(0, space);
}

std::string Command::CommandPath() const {
  return parent_ ? parent_->CommandPath() + " " + Name() : Name();
}

std::string Command::UseLine() const {
  std::string line = parent_ ? parent_->CommandPath() + " " + use : use;
  // Every command has at least its help flag.
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

Command& Command::Root() { return parent_ ? parent_->Root() : *this; }

// Serves help and suggestions, so hidden commands are left out; FindChild still finds them when
// they are typed.
std::vector<Command*> Command::Commands() const {
  std::vector<Command*> out;
  for (const auto& c : children_)
    if (!c->hidden) out.push_back(c.get());
  std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return out;
}

Command* Command::FindChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

// Can be called repeatedly: once a "help" flag exists, whether added here or defined by the
// command itself, nothing is added.
void Command::EnsureHelpFlag() {
  if (!local_.Lookup("help") && !persistent_.Lookup("help"))
    local_.Bool(&help_value_, "help", 'h', false, "help for " + Name());
}

std::vector<std::shared_ptr<Flag>> Command::LocalFlags() {
  EnsureHelpFlag();
  std::vector<std::shared_ptr<Flag>> out = local_.All();
  for (const auto& f : persistent_.All()) out.push_back(f);
  return out;
}

std::vector<std::shared_ptr<Flag>> Command::InheritedFlags() const {
  std::vector<std::shared_ptr<Flag>> out;
  // Walks from the nearest ancestor outwards, so a command's own flag hides an inherited one of
  // the same name, and a nearer ancestor's flag hides a farther one.
  for (const Command* p = parent_; p; p = p->parent_)
    for (const auto& f : p->persistent_.All())
      if (!local_.Lookup(f->name) && !persistent_.Lookup(f->name) && !FindIn(out, f->name)) out.push_back(f);
  return out;
}

std::vector<std::shared_ptr<Flag>> Command::AllFlags() {
  // Own flags come first, so a lookup by short letter prefers them over inherited ones using the
  // same letter.
  std::vector<std::shared_ptr<Flag>> out = LocalFlags();
  for (const auto& f : InheritedFlags()) out.push_back(f);
  return out;
}

std::string Command::UsageString() {
  std::string s = "Usage:";
  if (Runnable()) s += "\n  " + UseLine();
  const auto children = Commands();
  if (!children.empty()) s += "\n  " + CommandPath() + " [command]";
  if (!example.empty()) s += "\n\nExamples:\n" + example;
  if (!children.empty()) {
    std::size_t pad = 0;
    // The longest name sets the column at which the short descriptions start.
    for (const Command* c : children) pad = std::max(pad, c->Name().size());
    s += "\n\nAvailable Commands:";
    for (const Command* c : children) {
      const std::string name = c->Name();
      s += "\n  " + name + std::string(pad - name.size(), ' ') + " " + c->short_help;
    }
  }
  // FlagUsages ends with a newline; stripping it keeps one blank line between sections.
  if (auto local = FlagUsages(LocalFlags()); !local.empty()) s += "\n\nFlags:\n" + std::string(StripTrailingWhitespace(local));
  if (auto inherited = FlagUsages(InheritedFlags()); !inherited.empty())
    s += "\n\nGlobal Flags:\n" + std::string(StripTrailingWhitespace(inherited));
  if (!children.empty())
    s += "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  return s + "\n";
}

std::string Command::HelpString() {
  std::string s;
  if (std::string text(StripWhitespace(long_help.empty() ? short_help : long_help)); !text.empty()) s = text + "\n\n";
  // A command that neither runs nor has children gets its description alone.
  if (Runnable() || !children_.empty()) s += UsageString();
  return s;
}

std::vector<std::string> Command::Suggestions(std::string_view typed) const {
  std::vector<std::string> out;
  for (const Command* c : Commands()) {
    if (c == help_command_) continue;
    const std::string name = c->Name();
    // Two edits catch a swapped pair, such as "lsit" for "list". The prefix test catches
    // unfinished names that are farther away: "reg" is five edits from "register".
    if (EditDistance(typed, name) <= 2 || StartsWith(AsciiLower(name), AsciiLower(typed))) out.push_back(name);
  }
  return out;
}

namespace {

// Goes down one level per round for as long as the first name left is a child of the current
// command. A name that matches no child stays in the arguments, where the caller treats it as
// unknown or positional.
Found Find(Command& root, const std::vector<std::string>& args) {
  Command* c = &root;
  std::vector<std::string> rest = args;
  for (;;) {
    // Gathered anew at each level, because the current command's flags decide which arguments are
    // values rather than names.
    const auto flags = c->AllFlags();
    const auto names = StripFlags(rest, flags);
    if (names.empty()) break;
    Command* next = c->FindChild(names[0]);
    if (!next) break;
    rest = ArgsMinusFirst(rest, names[0], flags);
    c = next;
  }
  return {c, rest};
}

}  // namespace

// Flags and positional arguments may be mixed. Parsing stops at the first error, and flags set
// before it keep their new values.
Error Command::ParseFlags(const std::vector<std::string>& args, std::vector<std::string>* positional) {
  const auto flags = AllFlags();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--") {
      positional->insert(positional->end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      return nullptr;
    }
    // A lone "-" and an empty argument are positional. Past this test s[1] can be read.
    if (s.size() < 2 || s[0] != '-') {
      positional->push_back(s);
      continue;
    }
    if (s[1] == '-') {
      std::string name = s.substr(2);
      // Refuses forms such as "---x" and "--=x".
      if (name.empty() || name[0] == '-' || name[0] == '=') return NewError("bad flag syntax: " + s);
      std::optional<std::string> value;
      // Only the first "=" splits, so "--filter=a=b" has the value "a=b". "--name=" has an empty
      // value, which the optional keeps apart from a missing one.
      if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
      }
      const Flag* f = FindIn(flags, name);
      if (!f) return NewError("unknown flag: --" + name);
      if (!value) {
        if (f->is_bool) {
          // A bool flag never takes the next argument: in "--force false" the word "false" is
          // positional, and switching off needs "--force=false".
          value = "true";
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return NewError("flag needs an argument: " + s);
        }
      }
      // Set writes straight to the caller's variable, so when a flag is repeated the last value
      // stands.
      if (Error e = const_cast<Flag*>(f)->Set(*value)) return e;
      continue;
    }
    // One or more one-letter flags: "-f", "-fh", "-xVALUE", "-x VALUE", "-x=VALUE".
    std::string shorts = s.substr(1);
    // Each round takes one letter off the front. With f a bool and x a text flag, "-fx5" sets f to
    // true, then x to "5".
    while (!shorts.empty()) {
      const char c = shorts[0];
      const Flag* f = FindShortIn(flags, c);
      if (!f) return NewError("unknown shorthand flag: '" + std::string(1, c) + "' in -" + shorts);
      std::string value;
      if (shorts.size() > 1 && shorts[1] == '=') {
        value = shorts.substr(2);
        // The value used up the rest of the group, so emptying it ends the loop.
        shorts.clear();
      } else if (f->is_bool) {
        value = "true";
        shorts.erase(0, 1);
      } else if (shorts.size() > 1) {
        value = shorts.substr(1);
        shorts.clear();
      } else if (i + 1 < args.size()) {
        value = args[++i];
        shorts.clear();
      } else {
        return NewError("flag needs an argument: '" + std::string(1, c) + "' in -" + shorts);
      }
      if (Error e = const_cast<Flag*>(f)->Set(value)) return e;
    }
  }
  return nullptr;
}

Error Command::Run(const std::vector<std::string>& args) {
  EnsureHelpFlag();
  std::vector<std::string> positional;
  // Runs before the help check, so a bad flag is reported even next to --help.
  if (Error e = ParseFlags(args, &positional)) return e;
  if (help_value_ || !Runnable()) return HelpRequested();
  // Such a command skips the root's initializers and every start-up hook.
  if (self_contained) return run(*this, positional);
  // Flags are parsed by now, so initializers can rely on the variables behind them.
  for (const auto& init : Root().initializers_) init();
  // Only the nearest hook runs, starting with the command's own; a hook set lower in the tree
  // replaces those above it. It receives the command being run, not the one that defines it.
  for (Command* p = this; p; p = p->parent_) {
    if (p->persistent_pre_run) {
      if (Error e = p->persistent_pre_run(*this, positional)) return e;
      break;
    }
  }
  return run(*this, positional);
}

void Command::EnsureHelpCommand(std::ostream& out, std::ostream& err) {
  // A root without children takes its arguments as positional, so the word "help" stays one of
  // them.
  if (children_.empty()) return;
  // The help command is rebuilt for each Execute because its function holds references to the
  // streams of that call; an earlier one would write to the earlier streams.
  if (help_command_) {
    std::erase_if(children_, [&](const auto& c) { return c.get() == help_command_; });
    help_command_ = nullptr;
  }
  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->short_help = "Help about any command";
  help->long_help = "Help provides help for any command in the application.\n    Simply type " + Name() +
                    " help [path to command] for full details.";
  // Its own empty start-up hook: asking for help needs no loaded profile.
  help->persistent_pre_run = [](Command&, const std::vector<std::string>&) -> Error { return nullptr; };
  help->run = [&out, &err](Command& self, const std::vector<std::string>& args) -> Error {
    Command& root = self.Root();
    Found found = Find(root, args);
    // A topic is unknown only if the search stayed at the root with a name left over. Plain "help"
    // shows the root's help, and extra words after a known command are ignored.
    const bool unknown = found.command == &root && !StripFlags(found.args, root.AllFlags()).empty();
    if (unknown) {
      std::vector<std::string> quoted;
      for (const auto& a : args) quoted.push_back(BackquoteOrQuote(a));
      err << "Unknown help topic " << JoinBracketed(quoted) << "\n" << root.UsageString();
      return nullptr;
    }
    out << found.command->HelpString();
    return nullptr;
  };
  // The pointer is kept so that Suggestions can leave this command out and the next call can
  // replace it.
  help_command_ = AddCommand(std::move(help));
}

Error Command::Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Must come before the search, or "help" would not be found as a command.
  EnsureHelpCommand(out, err);
  Found found = Find(*this, args);
  Command* cmd = found.command;
  // Only a root with children rejects leftover names here; a command farther down receives them as
  // positional arguments.
  if (cmd == this && !children_.empty()) {
    if (auto names = StripFlags(found.args, AllFlags()); !names.empty()) {
      std::string text = "unknown command " + Quote(names[0]) + " for " + Quote(CommandPath());
      if (auto suggestions = Suggestions(names[0]); !suggestions.empty()) {
        text += "\n\nDid you mean this?\n";
        for (const auto& s : suggestions) text += "\t" + s + "\n";
      }
      err << "Error: " << text << "\n"
          << "Run '" << CommandPath() << " --help' for usage.\n";
      // The message is on `err` already, so the caller needs the result only to see that the call
      // failed.
      return NewError(text);
    }
  }
  Error e = cmd->Run(found.args);
  // Asking for help counts as success and goes to `out`, while failures go to `err` with the usage
  // text.
  if (e == HelpRequested()) {
    out << cmd->HelpString();
    return nullptr;
  }
  if (e) err << "Error: " << e->Error() << "\n" << cmd->UsageString() << "\n";
  return e;
}

}  // namespace support::cli
