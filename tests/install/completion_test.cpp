// Completion in real shells with the installed scripts and helper: bash
// driven through COMP_WORDS, fish through `complete -C`, zsh through a
// pseudo-terminal. One table of command lines, the same candidates in each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/install/installed.h"

namespace {

using testsupport::Environment;
using testsupport::RunProcess;
using Candidates = std::vector<std::string>;

constexpr const char* kHomeConfig = "development:\n  dsn: https://a.example.com\nStaging:\n  dsn: https://b.example.com\n";
constexpr const char* kOtherConfig = "production: {dsn: https://c.example.com}\nqa: {}\nflat: text\n";
constexpr const char* kHostileConfig = "\"$(touch pwned)\": {dsn: x}\n";

enum class Shell { kBash, kFish, kZsh };
const Shell kShells[] = {Shell::kBash, Shell::kFish, Shell::kZsh};
const char* Name(Shell s) { return s == Shell::kBash ? "bash" : s == Shell::kFish ? "fish" : "zsh"; }

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

// The words bash hands a completion function: apart at blanks, and at "="
// (one of COMP_WORDBREAKS), which is a word of its own; a line that ends in a
// blank has an empty current word.
std::vector<std::string> BashWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(' ', start);
    std::string word = line.substr(start, end - start);
    for (std::size_t eq; (eq = word.find('=')) != std::string::npos; word.erase(0, eq + 1)) {
      words.push_back(word.substr(0, eq));
      words.push_back("=");
    }
    if (!word.empty() || end == std::string::npos) words.push_back(word);
    if (end == std::string::npos) return words;
    start = end + 1;
  }
}

// Prints the matches zsh offers for a TAB at the end of a line ($2), typed
// into an interactive zsh whose fpath starts with $1: compadd is wrapped to
// print each match, and the shell exits once completion is done. The
// completion dump ($3) is made by the first run and read by the others.
constexpr const char* kZshDriver = R"zsh(
zmodload zsh/zpty || exit 2
zpty z zsh -f -i
zpty -w z "PS1='' RPS1=''; fpath=($1 \$fpath); autoload -Uz compinit && compinit -u -d $3"
zpty -w z 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-[OAD]\ * ]]; then builtin compadd "$@"; return; fi
  local -a m; builtin compadd -O m "$@"; (( $#m )) && printf "\x01%s\n" $m; builtin compadd "$@"; }'
zpty -w z '_done() { printf "\x02\n"; exit }; comppostfuncs=(_done); bindkey "^I" complete-word'
zpty -n -w z "$2"$'\t'
local line
while zpty -r z line; do
  line=${line//$'\r'/}
  [[ $line == *$'\x02'* ]] && break
  [[ $line == *$'\x01'* ]] && print -r -- ${${line#*$'\x01'}%$'\n'}
done
zpty -d z
)zsh";

class Completion : public ::testing::Test {
 protected:
  installtest::Installed tree;
  testsupport::TempDir home;
  testsupport::TempDir work;  // the shells' working directory
  testsupport::TempDir scratch;

  void SetUp() override {
    home.Write(".quorctl.yaml", kHomeConfig);
    home.Write("other.yaml", kOtherConfig);
    work.Write("other.yaml", kOtherConfig);
    work.Write("hostile.yaml", kHostileConfig);
    work.Write("broken.yaml", "development: [\n");
    scratch.Write("zsh-driver", kZshDriver);
  }

  Environment Env() const { return installtest::ShellEnvironment(tree, home.path()); }

  // What `shell` offers for a TAB at the end of `line`, sorted.
  Candidates Complete(Shell shell, const std::string& line, const Environment& env) {
    std::vector<std::string> args;
    switch (shell) {
      case Shell::kBash: {
        const auto words = BashWords(line);
        std::string array;
        for (const auto& w : words) array += " " + ShellQuote(w);
        args = {installtest::Program("bash"), "--norc", "--noprofile", "-c",
                "source " + ShellQuote(tree.Usr() + "/share/bash-completion/completions/quorctl") +
                    " && COMP_WORDS=(" + array + ") COMP_CWORD=" + std::to_string(words.size() - 1) +
                    " COMP_LINE=" + ShellQuote(line) + " && COMP_POINT=${#COMP_LINE} && _quorctl;"
                    " printf '%s\\n' \"${COMPREPLY[@]}\""};
        break;
      }
      case Shell::kFish: args = {installtest::Program("fish"), "-c", "complete -C " + ShellQuote(line)}; break;
      case Shell::kZsh:
        args = {installtest::Program("zsh"), "-f", scratch.File("zsh-driver"),
                tree.Usr() + "/share/zsh/vendor-completions", line, scratch.File("zcompdump")};
        break;
    }
    testsupport::ProcessOptions options;
    options.cwd = work.path();
    const auto r = RunProcess(args, env, options);
    EXPECT_EQ(r.exit_code, 0) << Name(shell) << ": " << line << "\n" << r.err;
    Candidates out;
    // Fish repeats the text before the value ("--output=json") and adds a description.
    const std::string current = line.substr(line.rfind(' ') + 1);
    const std::string before_value = current.substr(0, current.find('=') + 1);
    for (std::string candidate : SplitLines(r.out)) {
      if (candidate.empty() && shell == Shell::kBash) continue;  // printf of no reply
      candidate = candidate.substr(0, candidate.find('\t'));
      if (shell == Shell::kFish && !before_value.empty() && candidate.starts_with(before_value))
        candidate.erase(0, before_value.size());
      out.push_back(candidate);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct Case {
  std::string line;
  Candidates want;  // sorted
  std::map<std::string, std::string> env = {};
};

const Candidates kAllCommands = {"auditlog",  "deregister",       "disable",    "disableacl",  "enable",
                                 "enableacl", "genpassphrase",    "lookup",     "lookupacl",   "lookupnetworkacl",
                                 "passphrase", "passphrases",     "register",   "resetauth",   "updatenetworkacl",
                                 "version"};

const Case kCases[] = {
    {"quorctl loo", {"lookup", "lookupacl", "lookupnetworkacl"}},
    {"quorctl ", kAllCommands},
    // Flag values are no command: the command is still to come.
    {"quorctl --environment staging -o json --config other.yaml loo", {"lookup", "lookupacl", "lookupnetworkacl"}},
    {"quorctl __", {}},
    {"quorctl lookup --env", {"--environment"}},
    {"quorctl lookupnetworkacl --",
     {"--auth-token", "--config", "--dry-run", "--environment", "--failed", "--flatten", "--from", "--help",
      "--max-failures", "--output", "--parallel", "--rate", "--retries", "--skip", "--yes"}},
    {"quorctl auditlog --st", {"--start"}},
    {"quorctl -o ", {"json", "text"}},
    {"quorctl lookup --output ", {"json", "text"}},
    {"quorctl lookup --output=", {"json", "text"}},
    // Environment names: of the file the tool would read, named or found.
    {"quorctl lookup --environment ", {"development", "staging"}},
    {"quorctl lookup --environment s", {"staging"}},
    {"quorctl --config other.yaml lookup --environment ", {"production", "qa"}},
    {"quorctl lookup --config=other.yaml --environment=", {"production", "qa"}},
    {"quorctl --config ~/other.yaml lookup --environment ", {"production", "qa"}},
    {"quorctl lookup --environment ", {"production", "qa"}, {{"QUORCTL_CONFIG", "other.yaml"}}},
    {"quorctl --config broken.yaml lookup --environment ", {}},
    {"quorctl --config missing.yaml lookup --environment ", {}},
    // Free text and appliance IDs: nothing to offer.
    {"quorctl auditlog --start ", {}},
    {"quorctl lookup ", {}},
    {"quorctl --config other.", {"other.yaml"}},
    {"quorctl disable --from other.", {"other.yaml"}},
    {"quorctl disable --failed other.", {"other.yaml"}},
};

TEST_F(Completion, EveryShellOffersTheSameCandidates) {
  for (Shell shell : kShells) {
    for (const Case& c : kCases) {
      Environment env = Env();
      for (const auto& [name, value] : c.env) env[name] = value;
      EXPECT_EQ(Complete(shell, c.line, env), c.want) << Name(shell) << ": \"" << c.line << "\"";
    }
  }
}

// A name from a file is offered as it is, quoted where a shell needs it, and
// never run.
TEST_F(Completion, ProfileNamesAreNeverRun) {
  for (Shell shell : kShells) {
    const Candidates want = {shell == Shell::kBash ? "\\$\\(touch\\ pwned\\)" : "$(touch pwned)"};
    EXPECT_EQ(Complete(shell, "quorctl --config hostile.yaml lookup --environment ", Env()), want) << Name(shell);
    EXPECT_FALSE(std::filesystem::exists(work.File("pwned"))) << Name(shell);
  }
}

// The helper beside the installed tool answers: the tool itself, and the
// HTTP stack it loads, stay out of a TAB.
TEST_F(Completion, TheHelperAnswersWithoutTheTool) {
  const std::string tool = tree.Usr() + "/bin/quorctl";
  std::filesystem::remove(tool);
  testsupport::TempDir stub;
  std::filesystem::copy_file(stub.Write("x", "#!/bin/sh\necho tool-ran\nexit 1\n"), tool);
  std::filesystem::permissions(tool, std::filesystem::perms(0755));
  for (Shell shell : kShells)
    EXPECT_EQ(Complete(shell, "quorctl lookup --environment ", Env()), (Candidates{"development", "staging"}))
        << Name(shell);

  const auto needed = [](const std::string& path) {
    return RunProcess({installtest::Program("readelf"), "-d", path}, testsupport::BaseEnvironment()).out;
  };
  EXPECT_EQ(needed(tree.Usr() + "/lib/quorctl/quorctl-complete").find("libcurl"), std::string::npos);
  EXPECT_NE(needed(testsupport::QuorctlBinary()).find("libcurl"), std::string::npos);
}

// Without the helper beside it (a copied binary, a build tree) the tool's
// hidden entry point answers, and a failure it prints offers nothing.
TEST_F(Completion, TheToolAnswersWhenNoHelperIsBesideIt) {
  testsupport::TempDir bare;
  std::filesystem::create_directory(bare.File("bin"));
  std::filesystem::copy_file(tree.Usr() + "/bin/quorctl", bare.File("bin/quorctl"));
  Environment env = Env();
  env["PATH"] = bare.File("bin") + ":" + testsupport::BaseEnvironment()["PATH"];
  for (Shell shell : kShells) {
    EXPECT_EQ(Complete(shell, "quorctl lookup --environment ", env), (Candidates{"development", "staging"}))
        << Name(shell);
    EXPECT_EQ(Complete(shell, "quorctl --config broken.yaml lookup --environment ", env), Candidates{})
        << Name(shell);
  }
}

// The shells find the scripts where they are installed.
TEST_F(Completion, ShellsLoadTheInstalledScripts) {
  const std::string loader = "/usr/share/bash-completion/bash_completion";
  ASSERT_TRUE(std::filesystem::exists(loader)) << "bash-completion is not installed (scripts/test installs it)";
  auto bash = RunProcess(
      {installtest::Program("bash"), "--norc", "--noprofile", "-c", "source " + loader + " && __load_completion quorctl && complete -p quorctl"},
      Env());
  EXPECT_EQ(bash.out, "complete -F _quorctl quorctl\n") << bash.err;

  auto zsh = RunProcess({installtest::Program("zsh"), "-f", "-c",
                         "fpath=(" + tree.Usr() + "/share/zsh/vendor-completions $fpath) && autoload -Uz compinit && "
                         "compinit -u -D && autoload -Uz +X _quorctl && print -r -- $_comps[quorctl]"},
                        Env());
  EXPECT_EQ(zsh.out, "_quorctl\n");
  EXPECT_EQ(zsh.err, "");
}

// The installed scripts pass their shells' checks: shellcheck reads bash (it
// reads neither zsh nor fish), zsh and fish parse theirs without running them.
TEST_F(Completion, TheInstalledScriptsPassTheShellsChecks) {
  const std::string share = tree.Usr() + "/share";
  struct Check {
    std::vector<std::string> args;
  } checks[] = {
      {{installtest::Program("shellcheck"), "--shell=bash", "--severity=style", share + "/bash-completion/completions/quorctl"}},
      {{installtest::Program("zsh"), "-f", "-n", share + "/zsh/vendor-completions/_quorctl"}},
      {{installtest::Program("fish"), "--no-execute", share + "/fish/vendor_completions.d/quorctl.fish"}},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.args[0]);
    const auto r = RunProcess(check.args, Env());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
}

}  // namespace
