// The installed manual pages: they render without a warning, and every
// command and flag of the trees the programs run is in them, hidden ones too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cmd/app.h"
#include "cmd/root.h"
#include "sandbox/command.h"
#include "support/text.h"
#include "tests/install/installed.h"
#include "tests/testsupport/in_memory_run.h"

namespace {

using support::cli::Command;
using testsupport::RunProcess;

// The tree is a function, so the commands are built only when a test asks for them.
struct Page {
  std::string file;
  std::unique_ptr<Command> (*tree)();
};

// The statics outlive the returned tree, whose commands may still refer to them. app is built from
// run.ctx, so run has to come first.
std::unique_ptr<Command> QuorctlTree() {
  static testsupport::InMemoryRun run;
  static cmd::App app(run.ctx);
  return cmd::NewRootCommand(app);
}

// The callback only satisfies the signature: the tests walk the tree and run no command.
std::unique_ptr<Command> SandboxTree() {
  static sandbox::Options options;
  return sandbox::NewSandboxCommand(options, [](const sandbox::Options&) { return support::Error(); });
}

const Page kPages[] = {{"quorctl.1", QuorctlTree}, {"quorctl-sandbox.1", SandboxTree}};

// The page as a terminal shows it, with every run of blanks and line ends
// made one space, so that a phrase can be found wherever a line broke.
std::string Rendered(const std::string& path) {
  // The -P options reach groff's terminal driver and turn off colour escapes, overstriking and
  // underlining. Otherwise control characters inside bold or underlined words would break up the
  // phrases being searched for.
  auto r = RunProcess({installtest::Program("groff"), "-man", "-Tascii", "-P-c", "-P-b", "-P-u", "-P-o", path}, testsupport::BaseEnvironment());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string out;
  for (char c : r.out) {
    const bool blank = c == ' ' || c == '\n';
    // A blank is kept only after a non-blank: "a  \n b" becomes "a b". Leading blanks vanish,
    // while the end of the page keeps one space, so a phrase that ends in a space can match there
    // as well.
    if (!(blank && (out.empty() || out.back() == ' '))) out += blank ? ' ' : c;
  }
  return out;
}

TEST(ManPages, RenderWithoutWarnings) {
  installtest::Installed tree;
  for (const Page& page : kPages) {
    // -ww turns on all warnings and -z suppresses the formatted page. A warning alone need not
    // change groff's exit status, which is why stderr is checked too.
    const auto r = RunProcess({installtest::Program("groff"), "-man", "-ww", "-z", tree.Usr() + "/share/man/man1/" + page.file},
                              testsupport::BaseEnvironment());
    EXPECT_EQ(r.exit_code, 0) << page.file;
    EXPECT_EQ(r.err, "") << page.file;
  }
}

TEST(ManPages, DocumentEveryCommandAndFlag) {
  installtest::Installed tree;
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.file);
    const std::string text = Rendered(tree.Usr() + "/share/man/man1/" + page.file);
    auto root = page.tree();
    std::vector<Command*> commands = root->Commands();
    // A root that can be run by itself is checked like any other command. The pointers refer into
    // the tree, so root has to live through the loop.
    if (root->Runnable()) commands.push_back(root.get());
    for (Command* c : commands) {
      EXPECT_NE(text.find(c->UseLine()), std::string::npos) << c->UseLine();
      // Stripping comes first because a leading line break would make the first line empty, and an
      // empty string is found in any page.
      const std::string help(support::StripWhitespace(c->long_help.empty() ? c->short_help : c->long_help));
      EXPECT_NE(text.find(help.substr(0, help.find('\n'))), std::string::npos) << c->Name();
      for (const auto& f : c->AllFlags()) {
        // The spaces on both sides demand a whole match, so a longer flag beginning with the same
        // text does not count.
        EXPECT_NE(text.find(" " + f->Display() + " "), std::string::npos) << c->Name() << " " << f->Display();
        // "-h, --help" is documented once, for every command.
        if (f->name != "help") {
          // The page has been reduced to single spaces, so a usage text with a double space or a
          // line break would never be found.
          EXPECT_NE(text.find(f->usage), std::string::npos) << f->usage;
        }
      }
    }
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
      EXPECT_NE(text.find(std::string(" ") + section + " "), std::string::npos) << section;
    // Both pages must carry this string, the sandbox's included. The version test in
    // startup_test.cpp expects the same number, so a version change touches both.
    EXPECT_NE(text.find(" quorctl 1.2.0 "), std::string::npos);
  }
}

TEST(ManPages, QuorctlStatesItsConfigurationEnvironmentAndExitStatus) {
  installtest::Installed tree;
  const std::string text = Rendered(tree.Usr() + "/share/man/man1/quorctl.1");
  // Phrases are matched against the collapsed text and so use single spaces. Where one opens with
  // a space, it starts at a word: " 0 Success" is not satisfied by "10 Success". Neighbouring
  // literals without a comma between them form one phrase, as for QUORCTL_AUTH_TOKEN.
  const std::string phrases[] = {
      " -o, --output text|json Output format: text or json. (default \"text\") ",
      "the extensions json, toml, yaml, yml, properties, props, prop, hcl are tried in this order",
      "first in $HOME, then in the working directory",
      "each with the keys dsn (the https URL of the service), admintoken, superadmintoken and mfrtoken",
      " QUORCTL_OUTPUT text or json",
      " QUORCTL_CONFIG The configuration file when --config is absent.",
      " QUORCTL_ENVIRONMENT The environment",
      " QUORCTL_DEBUG 1: traces each HTTP exchange",
      " QUORCTL_AUTH_TOKEN The appliance's own token for genpassphrase and lookupnetworkacl when --auth-token is "
      "absent or empty.",
      "a profile may name a file holding it: admintoken_file, superadmintoken_file, mfrtoken_file",
      "a relative path is taken from the folder of the configuration file.",
      "in its subjectAltName entries; a common name is not accepted.",
      " SSL_CERT_FILE, SSL_CERT_DIR ",
      " 0 Success; in text mode also after a command printed a failure answer",
      " 1 A failure answer of the service in JSON mode; in a fleet run, a line that failed.",
      " 130 A fleet run interrupted by SIGINT or SIGTERM.",
      " QUORCTL_RETRIES 0 to 10: a single command retries",
      " --from string Run the command once per line of FILE",
      " quorctl -o json lookup --from ids.txt --parallel 8 > fleet.jsonl ",
      " 255 A usage error,",
      " $HOME/.quorctl.{json,toml,yaml,yml,properties,props,prop,hcl} ",
      // A shell would split the help's bare example at ";".
      " quorctl updatenetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee '198.51.100.1/24;209.0.113.1/24' ",
  };
  // EXPECT rather than ASSERT lets one run report all the missing phrases.
  for (const std::string& phrase : phrases) EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
  // These headings are required of this page alone; the ones both pages share are checked in
  // DocumentEveryCommandAndFlag.
  for (const char* section : {"COMMANDS", "FLEET RUNS", "OUTPUT", "CONFIGURATION", "ENVIRONMENT", "FILES", "SEE ALSO"})
    EXPECT_NE(text.find(std::string(" ") + section + " "), std::string::npos) << section;
}

}  // namespace
