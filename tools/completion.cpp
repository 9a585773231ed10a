/*
 * Turns a command tree into the text of three shell completion scripts. ReadTree first flattens
 * the tree into a plain Completion value, settling for each flag what its value completes to, and
 * the script builders then read that value without touching the tree again. Each builder renders
 * flags and commands with its own shell's quoting rules and hands the pieces to Fill, which puts
 * them into the template. The root's entry must come first in the command list, because ZshScript
 * picks it by position.
 */
#include "tools/completion.h"

#include <algorithm>
#include <map>
#include <utility>

#include "support/text.h"

namespace docgen {
namespace {

using support::cli::Flag;

// The template with each "@KEY@" of `values` replaced, in one pass: inserted
// text is not searched again.
std::string Fill(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find('@');
    // With no opening "@" the closing position is npos as well, so the one test below covers both
    // a missing and an unpaired "@".
    const std::size_t close = open == std::string_view::npos ? open : text.find('@', open + 1);
    if (close == std::string_view::npos) break;
    out += text.substr(0, open);
    const auto it = values.find(std::string(text.substr(open + 1, close - open - 1)));
    if (it == values.end()) {
      // Only the opening "@" is copied, so the closing one can still open a key. With FUNC set to
      // "q", "a@b@FUNC@" first looks up "b", emits "a@" and goes on with "b@FUNC@", which gives
      // "a@bq".
      out += '@';
      text.remove_prefix(open + 1);
      continue;
    }
    out += it->second;
    text.remove_prefix(close + 1);
  }
  return out + std::string(text);
}

// The later assignments win: choices override a switch, and an entry in `kinds` overrides both. A
// flag that matches none of these keeps kText.
CompletionFlag Describe(const Flag& f, const std::vector<ValueKind>& kinds) {
  CompletionFlag out{f.name, f.shorthand, f.usage, Value::kText, f.choices};
  if (f.is_bool) out.value = Value::kNone;
  if (!f.choices.empty()) out.value = Value::kChoices;
  for (const ValueKind& k : kinds) {
    if (k.flag == f.name) out.value = k.value;
  }
  return out;
}

// The list is taken by value, so sorting it by name leaves the caller's order alone. The pointers
// are dereferenced unchecked and must not be null.
std::vector<CompletionFlag> DescribeAll(std::vector<std::shared_ptr<Flag>> flags, const std::vector<ValueKind>& kinds) {
  std::sort(flags.begin(), flags.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  std::vector<CompletionFlag> out;
  for (const auto& f : flags) out.push_back(Describe(*f, kinds));
  return out;
}

// "-o --output" or "--config".
std::vector<std::string> Spellings(const CompletionFlag& f) {
  std::vector<std::string> out;
  if (f.shorthand) out.push_back(std::string("-") + f.shorthand);
  out.push_back("--" + f.name);
  return out;
}

// Every flag that takes a value, once, in name order (a flag may be declared
// by several commands).
std::vector<CompletionFlag> ValueFlags(const Completion& c) {
  // emplace keeps the first entry for a name, so a global flag wins over a command's flag of the
  // same name, and an earlier command wins over a later one. The map also supplies the name order.
  std::map<std::string, CompletionFlag> found;
  for (const auto& f : c.global) found.emplace(f.name, f);
  for (const auto& command : c.commands)
    for (const auto& f : command.flags) found.emplace(f.name, f);
  std::vector<CompletionFlag> out;
  // Switches are dropped after the merge, not before it. If the first declaration of a name is a
  // switch, a later one that takes a value does not appear either.
  for (auto& [name, f] : found)
    if (f.value != Value::kNone) out.push_back(std::move(f));
  return out;
}

// The separator decides the use: "|" gives a pattern such as "-o|--output|--config", a blank gives
// a word list.
std::string AllSpellings(const std::vector<CompletionFlag>& flags, const std::string& separator) {
  std::vector<std::string> words;
  for (const auto& f : flags)
    for (auto& s : Spellings(f)) words.push_back(std::move(s));
  return support::Join(words, separator);
}

// "-" and "." become "_", so "quorctl-sandbox" gives "quorctl_sandbox"; other characters pass
// through unchanged.
std::string FunctionName(const std::string& program) {
  std::string out;
  for (char c : program) out += (c == '-' || c == '.') ? '_' : c;
  return out;
}

// ---- bash

// Single quotes for any text.
std::string ShellQuote(const std::string& text) {
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string opened again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}


// Gives one arm of a bash case statement, headed by the flag's spellings, such as "-o|--output)".
// A switch gives no arm, since the word after it is not its value.
std::string BashValueCase(const CompletionFlag& f, const std::string& func) {
  std::string body;
  switch (f.value) {
    case Value::kNone: return "";
    case Value::kText: body = "            return ;;\n"; break;
    case Value::kFile:
      // "compopt -o filenames" makes readline treat the matches as paths, for instance by adding a
      // slash to folders; its error text is discarded so that it cannot spill onto the prompt.
      body = "            compopt -o filenames 2>/dev/null\n"
             "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
             "            return ;;\n";
      break;
    case Value::kEnvironment:
      // The names come from a file: matched here, never handed to compgen -W,
      // which would expand them.
      body = "            local name\n"
             "            while IFS= read -r name; do\n"
             "                [[ -n $name && $name == \"$cur\"* ]] || continue\n"
             "                printf -v name '%q' \"$name\"\n"
             "                COMPREPLY+=(\"$name\")\n"
             "            done < <(_" + func + "_environments \"${COMP_WORDS[0]}\" \"${config[@]}\")\n"
             "            return ;;\n";
      break;
    case Value::kChoices:
      // compgen -W splits the list at blanks again, so a choice must not contain a blank.
      body = "            mapfile -t COMPREPLY < <(compgen -W " + ShellQuote(support::Join(f.choices, " ")) +
             " -- \"$cur\")\n            return ;;\n";
      break;
  }
  return "        " + support::Join(Spellings(f), "|") + ")\n" + body;
}

// ---- zsh

// Text inside the brackets or between the colons of an _arguments option,
// itself inside single quotes.
std::string ZshQuoted(const std::string& text) {
  // Brackets, colons and backslashes get a backslash because _arguments reads them as syntax:
  // "a:b" becomes "a\:b". A quote is closed and reopened as in ShellQuote, since the result lands
  // inside single quotes.
  std::string out;
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else if (c == '[' || c == ']' || c == ':' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out;
}

// The text after the bracketed usage is ":message:action". For free text the action is a single
// blank, which makes _arguments show the message and offer no matches.
std::string ZshAction(const CompletionFlag& f, const std::string& func) {
  switch (f.value) {
    case Value::kNone: return "";
    case Value::kText: return ":" + f.name + ": ";
    case Value::kFile: return ":" + f.name + ":_files";
    case Value::kEnvironment: return ":" + f.name + ":_" + func + "_environments";
    case Value::kChoices: return ":" + f.name + ":(" + ZshQuoted(support::Join(f.choices, " ")) + ")";
  }
  return "";
}

// '(-o --output)'{-o+,--output=}'[Output format.]:output:(text json)'
std::string ZshOption(const CompletionFlag& f, const std::string& func) {
  const bool value = f.value != Value::kNone;
  // `rest` starts with its own opening quote, for use after the brace list. A flag without a
  // shorthand drops it with substr(1), because there the name and the usage share one quoted
  // string: '--config=[...]:config:_files'.
  const std::string rest = "'[" + ZshQuoted(f.usage) + "]" + ZshAction(f, func) + "'";
  const std::string long_form = "--" + f.name + (value ? "=" : "");
  if (!f.shorthand) return "'" + long_form + rest.substr(1);
  // "+" lets the value follow -o in the same word or in the next one, as "=" does for the long
  // form. The braces stay outside the quotes so that zsh expands them into two specifications, and
  // the list in parentheses stops either spelling from being offered once one is present.
  const std::string short_form = std::string("-") + f.shorthand + (value ? "+" : "");
  return "'(-" + std::string(1, f.shorthand) + " --" + f.name + ")'{" + short_form + "," + long_form + "}" + rest;
}

// One option a line, each line ending in `end`.
std::string ZshOptions(const std::vector<CompletionFlag>& flags, const std::string& func, const std::string& indent,
                       const std::string& end) {
  // `end` is a backslash where the options continue a command line, and empty where each stands on
  // a line of its own.
  std::string out;
  for (const auto& f : flags) out += indent + ZshOption(f, func) + end + "\n";
  return out;
}


// ---- fish

// Fish single quotes: only a quote or a backslash needs a backslash.
std::string FishQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// `condition` is either empty or a complete " -n ..." part with its leading blank, so it can be
// appended directly to the program name.
std::string FishFlag(const CompletionFlag& f, const std::string& condition, const std::string& func,
                     const std::string& program) {
  std::string line = "complete -c " + program + condition;
  if (f.shorthand) line += " -s " + std::string(1, f.shorthand);
  line += " -l " + f.name;
  switch (f.value) {
    case Value::kNone: break;
    // -x demands a value and suppresses file names, while -r -F below demands one and forces file
    // names. A switch gets neither, so the next word is completed as usual.
    case Value::kText: line += " -x"; break;
    case Value::kFile: line += " -r -F"; break;
    // Single quotes keep the command substitution unevaluated while the script loads; fish runs it
    // when completions are requested.
    case Value::kEnvironment: line += " -x -a '(__" + func + "_environments)'"; break;
    case Value::kChoices: line += " -x -a " + FishQuote(support::Join(f.choices, " ")); break;
  }
  return line + " -d " + FishQuote(f.usage) + "\n";
}

// " -n '__quorctl_using lookup'": true while `command` ("" for none) is the
// subcommand on the line. Command names are plain words.
std::string FishUsing(const std::string& func, const std::string& command) {
  // No command is passed as an explicit "" so that the function still receives an argument: -n
  // '__quorctl_using ""'.
  return " -n " + FishQuote("__" + func + "_using " + (command.empty() ? "\"\"" : command));
}


}  // namespace

Completion ReadTree(support::cli::Command& root, const std::string& helper, const std::vector<ValueKind>& kinds) {
  Completion c{root.Name(), helper, DescribeAll(root.PersistentFlags().All(), kinds), {}};
  auto own = [&](support::cli::Command& command) {
    std::vector<std::shared_ptr<Flag>> flags;
    // Flags the root declares as persistent are left out by name, since they already stand in the
    // global list and would otherwise be offered twice.
    for (const auto& f : command.LocalFlags())
      if (!root.PersistentFlags().Lookup(f->name)) flags.push_back(f);
    return DescribeAll(flags, kinds);
  };
  // The root goes in before its subcommands and under an empty name, which the script builders use
  // to tell it apart.
  c.commands.push_back({"", root.short_help, own(root)});
  for (support::cli::Command* sub : root.Commands()) c.commands.push_back({sub->Name(), sub->short_help, own(*sub)});
  return c;
}

std::string BashScript(const Completion& c, std::string_view script) {
  // The function name is worked into the pieces here, because a "@FUNC@" inside inserted text
  // would not be replaced by Fill.
  const std::string func = FunctionName(c.program);
  std::string value_cases, command_flags;
  for (const auto& f : ValueFlags(c)) value_cases += BashValueCase(f, func);
  std::vector<std::string> names;
  for (const auto& command : c.commands) {
    if (!command.name.empty()) names.push_back(command.name);
    // The root's arm is the empty pattern ''. The quoted list begins with a blank because +=
    // appends to flags already collected: lookup) flags+=' --from --yes' ;;
    command_flags += "            " + (command.name.empty() ? "''" : command.name) + ") flags+=" +
                     ShellQuote(std::string(" ").append(AllSpellings(command.flags, " "))) + " ;;\n";
  }
  return Fill(script, {
                         {"VALUE_CASES", std::string(support::StripTrailingWhitespace(value_cases))},
                         {"COMMAND_FLAGS", std::string(support::StripTrailingWhitespace(command_flags))},
                         {"VALUE_FLAGS", AllSpellings(ValueFlags(c), "|")},
                         {"GLOBAL_FLAGS", ShellQuote(AllSpellings(c.global, " "))},
                         {"COMMANDS", ShellQuote(support::Join(names, " "))},
                         {"HELPER", c.helper},
                         {"FUNC", func},
                         {"PROGRAM", c.program},
                     });
}

std::string ZshScript(const Completion& c, std::string_view script) {
  const std::string func = FunctionName(c.program);
  std::string commands, command_arguments;
  for (const auto& command : c.commands) {
    // The root has no name to offer and no arm of its own; its flags go into ROOT_OPTIONS below
    // instead.
    if (command.name.empty()) continue;
    commands += "        " + ShellQuote(command.name + ":" + command.description) + "\n";
    // The lone ":" ends the options of _arguments itself, so that what follows is read as
    // specifications. Each option line ends in a backslash, which joins the closing '*:argument: '
    // line to the same command; that one takes the remaining words and offers nothing for them.
    command_arguments += "        (" + command.name + ")\n          _arguments -s : $global \\\n" +
                     ZshOptions(command.flags, func, "            ", " \\") + "            '*:argument: ' && ret=0\n" +
                     "          ;;\n";
  }
  return Fill(script, {
                        {"GLOBAL_OPTIONS", ZshOptions(c.global, func, "    ", "")},
                        {"ROOT_OPTIONS", ZshOptions(c.commands.front().flags, func, "    ", " \\")},
                        {"COMMANDS", commands},
                        {"COMMAND_ARGUMENTS", command_arguments},
                        {"HELPER", c.helper},
                        {"FUNC", func},
                        {"PROGRAM", c.program},
                    });
}

std::string FishScript(const Completion& c, std::string_view script) {
  const std::string func = FunctionName(c.program);
  std::string completions;
  for (const auto& command : c.commands) {
    if (command.name.empty()) continue;
    // Subcommand names carry the "no subcommand yet" condition, so they stop being offered once
    // one stands on the line.
    completions += "complete -c " + c.program + FishUsing(func, "") + " -a " + FishQuote(command.name) + " -d " +
                   FishQuote(command.description) + "\n";
  }
  // Global flags have no condition and are offered everywhere. In the loop below the root's own
  // flags get the empty command name, and so the same condition as the subcommand names.
  for (const auto& f : c.global) completions += FishFlag(f, "", func, c.program);
  for (const auto& command : c.commands) {
    for (const auto& f : command.flags) completions += FishFlag(f, FishUsing(func, command.name), func, c.program);
  }
  return Fill(script, {
                         {"VALUE_FLAGS", AllSpellings(ValueFlags(c), " ")},
                         {"COMPLETIONS", completions},
                         {"HELPER", c.helper},
                         {"FUNC", func},
                         {"PROGRAM", c.program},
                     });
}

}  // namespace docgen
