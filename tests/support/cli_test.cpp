// The command framework on a small tree of its own: help and usage layout,
// dispatch, flag parsing and the failure reporting, stream by stream.
#include "support/cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using support::cli::Command;

// A small tree whose hooks write what happened into the object's own fields: a test builds one,
// calls Run and reads the fields. The flags and lambdas hold the object's address, so it must not
// be copied or moved after construction. root is declared last and thus destroyed first, while the
// strings its flags point at still exist.
struct Tree {
  std::string config, env, name, seen;
  bool flag = false;
  std::vector<std::string> args;
  int inits = 0, preruns = 0;
  std::unique_ptr<Command> root = std::make_unique<Command>();

  Tree() {
    root->use = "tool";
    root->short_help = "A tool.";
    // Blank space at both ends shows the trimming of help text: the expected output starts at "The
    // tool" and ends after "Indented.", with the inner tab kept.
    root->long_help = "  The tool does things.\n\tIndented.  \n";
    root->PersistentFlags().String(&config, "config", "", "config file");
    root->PersistentFlags().String(&env, "environment", "dev", "which environment");
    root->AddInitializer([this] { ++inits; });
    root->persistent_pre_run = [this](Command&, const std::vector<std::string>& a) -> support::Error {
      ++preruns;
      if (!a.empty() && a[0] == "fail-start") return support::NewError("start-up failed");
      return nullptr;
    };
    auto alpha = std::make_unique<Command>();
    alpha->use = "alpha <X>";
    alpha->short_help = "Alpha things.";
    alpha->example = "  alpha x";
    alpha->Flags().String(&name, "name", "", "a name");
    alpha->run = [this](Command& c, const std::vector<std::string>& a) -> support::Error {
      seen = c.Name();
      args = a;
      if (!a.empty() && a[0] == "fail") return support::NewError("alpha failed");
      return nullptr;
    };
    root->AddCommand(std::move(alpha));
    auto beta = std::make_unique<Command>();
    beta->use = "beta";
    // The trailing blank survives in the command list of kRootUsage but is cut at the head of
    // beta's own help.
    beta->short_help = "Beta things. ";
    beta->Flags().Bool(&flag, "flag", 'f', false, "a switch");
    beta->run = [this](Command& c, const std::vector<std::string>& a) -> support::Error {
      seen = c.Name();
      args = a;
      return nullptr;
    };
    root->AddCommand(std::move(beta));
  }

  struct Outcome {
    bool failed;
    std::string out, err;
  };
  // Gives Execute two separate streams, so text on the wrong one is noticed. The error object is
  // reduced to a flag; its words are checked through what was printed on err.
  Outcome Run(const std::vector<std::string>& argv) {
    std::ostringstream out, err;
    support::Error e = root->Execute(argv, out, err);
    return {static_cast<bool>(e), out.str(), err.str()};
  }
};

// The help command and the -h flag come from the framework, as Tree adds neither. Names are padded
// to the longest in their block, and only a non-empty default is printed: "dev" is, the empty one
// of config is not.
constexpr const char* kRootUsage =
    "Usage:\n"
    "  tool [command]\n"
    "\n"
    "Available Commands:\n"
    "  alpha Alpha things.\n"
    "  beta  Beta things. \n"
    "  help  Help about any command\n"
    "\n"
    "Flags:\n"
    "      --config string        config file\n"
    "      --environment string   which environment (default \"dev\")\n"
    "  -h, --help                 help for tool\n"
    "\n"
    "Use \"tool [command] --help\" for more information about a command.\n";

// Local and global flags are aligned separately: --name is padded to the width of its own block,
// not to that of --environment.
constexpr const char* kAlphaUsage =
    "Usage:\n"
    "  tool alpha <X> [flags]\n"
    "\n"
    "Examples:\n"
    "  alpha x\n"
    "\n"
    "Flags:\n"
    "  -h, --help          help for alpha\n"
    "      --name string   a name\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file\n"
    "      --environment string   which environment (default \"dev\")\n";

// The root has no run, so a bare call prints the trimmed long help and the usage on standard
// output, counts as success and starts nothing up.
TEST(CommandFramework, RootWithoutArgumentsPrintsHelpAndRunsNothing) {
  Tree t;
  auto r = t.Run({});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.out, std::string("The tool does things.\n\tIndented.\n\n") + kRootUsage);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(t.inits, 0);
  EXPECT_EQ(t.preruns, 0);
}

TEST(CommandFramework, HelpFlagOfACommandShowsItsUsage) {
  // The last row puts the flag before the command word: the help shown is still alpha's, not the
  // root's.
  for (auto argv : std::vector<std::vector<std::string>>{{"alpha", "--help"}, {"alpha", "-h"}, {"--help", "alpha"}}) {
    Tree t;
    auto r = t.Run(argv);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.out, std::string("Alpha things.\n\n") + kAlphaUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(t.inits, 0);
    EXPECT_EQ(t.seen, "");
  }
}

// A switch is listed without a type word, unlike "--name string". With no long help set, the short
// one heads the page.
TEST(CommandFramework, ShortFlagHelpLayout) {
  Tree t;
  auto r = t.Run({"beta", "-h"});
  EXPECT_EQ(r.out,
            "Beta things.\n"
            "\n"
            "Usage:\n"
            "  tool beta [flags]\n"
            "\n"
            "Flags:\n"
            "  -f, --flag   a switch\n"
            "  -h, --help   help for beta\n"
            "\n"
            "Global Flags:\n"
            "      --config string        config file\n"
            "      --environment string   which environment (default \"dev\")\n");
}

TEST(CommandFramework, HelpCommandRunsInitialisersButNotTheStartUpHook) {
  Tree t;
  auto r = t.Run({"help", "alpha"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.out, std::string("Alpha things.\n\n") + kAlphaUsage);
  EXPECT_EQ(t.inits, 1);
  EXPECT_EQ(t.preruns, 0);

  // The help command has help of its own, and that text takes the word "tool" from the root.
  Tree u;
  auto h = u.Run({"help", "help"});
  EXPECT_EQ(h.out,
            "Help provides help for any command in the application.\n"
            "    Simply type tool help [path to command] for full details.\n"
            "\n"
            "Usage:\n"
            "  tool help [command] [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for help\n"
            "\n"
            "Global Flags:\n"
            "      --config string        config file\n"
            "      --environment string   which environment (default \"dev\")\n");

  // An unknown topic is no failure, yet the message and the root usage go to the error stream and
  // leave standard output empty.
  Tree v;
  auto unknown = v.Run({"help", "nope"});
  EXPECT_FALSE(unknown.failed);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, std::string("Unknown help topic [`nope`]\n") + kRootUsage);
}

TEST(CommandFramework, RunsInitialisersThenStartUpHookThenRun) {
  Tree t;
  // Flags may stand before the command or between arguments, as two words or joined with "=". The
  // "--" ends flag parsing and is itself dropped: "--name" and "-x" arrive as arguments and name
  // stays empty.
  auto r = t.Run({"--config", "c.yaml", "alpha", "one", "--environment=prod", "two", "--", "--name", "-x"});
  EXPECT_FALSE(r.failed) << r.err;
  EXPECT_EQ(t.inits, 1);
  EXPECT_EQ(t.preruns, 1);
  EXPECT_EQ(t.seen, "alpha");
  EXPECT_EQ(t.config, "c.yaml");
  EXPECT_EQ(t.env, "prod");
  EXPECT_EQ(t.name, "");
  EXPECT_EQ(t.args, (std::vector<std::string>{"one", "two", "--name", "-x"}));
}

// A hidden, self-contained command: runs with its flags parsed, but without the
// initialisers or start-up hook, and no help text or suggestion names it.
void AddHiddenSelfContained(Tree& t) {
  auto gamma = std::make_unique<Command>();
  gamma->use = "gamma";
  gamma->hidden = true;
  gamma->self_contained = true;
  gamma->run = [&t](Command&, const std::vector<std::string>& a) -> support::Error {
    t.args = a;
    return nullptr;
  };
  t.root->AddCommand(std::move(gamma));
}

TEST(CommandFramework, SelfContainedHiddenCommandSkipsStartUp) {
  struct Case {
    std::vector<std::string> argv;
    bool failed;
    std::vector<std::string> args;
  } cases[] = {
      {{"gamma", "x", "--config", "c.yaml"}, false, {"x"}},
      {{"--config=c.yaml", "gamma", "x"}, false, {"x"}},
      {{"gamma", "fail-start", "--config", "c.yaml"}, false, {"fail-start"}},  // the start-up hook would refuse
      {{"gamma", "--bogus"}, true, {}},
  };
  for (const auto& c : cases) {
    Tree t;
    AddHiddenSelfContained(t);
    auto r = t.Run(c.argv);
    EXPECT_EQ(r.failed, c.failed) << c.argv[1];
    EXPECT_EQ(t.args, c.args) << c.argv[1];
    // The failing row passes no --config, so an empty text is right for it; its args stay empty
    // because run is not reached after a bad flag.
    EXPECT_EQ(t.config, c.failed ? "" : "c.yaml");
    EXPECT_EQ(t.inits, 0);
    EXPECT_EQ(t.preruns, 0);
  }

  Tree t;
  AddHiddenSelfContained(t);
  // Getting the same kRootUsage as without gamma shows that it is not listed. "gamm" is one letter
  // away and would earn a suggestion if the command were visible.
  EXPECT_EQ(t.Run({"--help"}).out, std::string("The tool does things.\n\tIndented.\n\n") + kRootUsage);
  EXPECT_EQ(t.Run({"gamm"}).err, "Error: unknown command \"gamm\" for \"tool\"\nRun 'tool --help' for usage.\n");
}

TEST(CommandFramework, BooleanFlagForms) {
  // A switch takes a value only when it is joined with "=", where T counts as true. A lone "-" is
  // an ordinary argument.
  struct Case {
    std::vector<std::string> argv;
    bool want;
    std::vector<std::string> args;
  } cases[] = {
      {{"beta"}, false, {}},
      {{"beta", "-f"}, true, {}},
      {{"beta", "--flag"}, true, {}},
      {{"beta", "--flag=false"}, false, {}},
      {{"beta", "--flag=T"}, true, {}},
      {{"beta", "-f", "rest"}, true, {"rest"}},  // a switch never takes the next word
      {{"beta", "rest", "--flag"}, true, {"rest"}},
      {{"beta", "-", "x"}, false, {"-", "x"}},
  };
  for (const auto& c : cases) {
    Tree t;
    auto r = t.Run(c.argv);
    EXPECT_FALSE(r.failed) << r.err;
    EXPECT_EQ(t.flag, c.want) << c.argv.back();
    EXPECT_EQ(t.args, c.args) << c.argv.back();
  }
}

TEST(CommandFramework, FailuresGoToStandardErrorWithUsage) {
  struct Case {
    std::vector<std::string> argv;
    std::string error;
  } cases[] = {
      {{"alpha", "--bogus"}, "unknown flag: --bogus"},
      {{"alpha", "-z"}, "unknown shorthand flag: 'z' in -z"},
      {{"alpha", "--name"}, "flag needs an argument: --name"},
      {{"beta", "--flag=maybe"},
       "invalid argument \"maybe\" for \"-f, --flag\" flag: expected true or false"},
      {{"alpha", "fail"}, "alpha failed"},
      {{"alpha", "fail-start"}, "start-up failed"},
  };
  for (const auto& c : cases) {
    Tree t;
    auto r = t.Run(c.argv);
    EXPECT_TRUE(r.failed) << c.error;
    EXPECT_EQ(r.out, "");
    // Only alpha's usage is held as a constant. For beta just the first line of the error stream
    // is compared.
    const std::string usage = c.argv[0] == "alpha" ? kAlphaUsage : "";
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "Error: " + c.error + "\n");
    if (!usage.empty()) {
      EXPECT_EQ(r.err, "Error: " + c.error + "\n" + usage + "\n");
    }
  }
}

TEST(CommandFramework, UnknownCommandSuggestsCloseNames) {
  // Distance 2 is still close, 3 is not: "alpah" needs two replaced letters, since a swap is not
  // one step, while "alphabet" is three letters longer than "alpha".
  struct Case {
    std::string typed, suggestions;
  } cases[] = {
      {"alpah", "\n\nDid you mean this?\n\talpha\n"},      // distance 2
      {"ALPHA", "\n\nDid you mean this?\n\talpha\n"},      // letter case ignored
      {"be", "\n\nDid you mean this?\n\tbeta\n"},          // prefix
      {"eta", "\n\nDid you mean this?\n\tbeta\n"},       // one letter missing
      {"alphabet", ""},                                    // three too many
      {"zzzzzz", ""},
      {"hepl", ""},  // the help command is never suggested
  };
  for (const auto& c : cases) {
    Tree t;
    auto r = t.Run({c.typed});
    const std::string text = "unknown command \"" + c.typed + "\" for \"tool\"" + c.suggestions;
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.err, "Error: " + text + "\nRun 'tool --help' for usage.\n") << c.typed;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(t.inits, 0);
  }
}

// "enable" to "disable" takes three steps: insert d, then replace e with i and n with s. Letter
// case costs nothing.
TEST(CommandFramework, EditDistance) {
  EXPECT_EQ(support::cli::EditDistance("lookup", "lookup"), 0);
  EXPECT_EQ(support::cli::EditDistance("lokup", "lookup"), 1);
  EXPECT_EQ(support::cli::EditDistance("ENABLE", "enable"), 0);
  EXPECT_EQ(support::cli::EditDistance("enable", "disable"), 3);
  EXPECT_EQ(support::cli::EditDistance("", "abc"), 3);
}

}  // namespace
