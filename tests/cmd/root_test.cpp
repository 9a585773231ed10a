// The front end in-process: help texts, configuration, the start-up checks,
// argument rules and the output/exit status of each failure.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/cmd/cmd_fixture.h"

namespace {

using cmdtest::CmdTest;
using cmdtest::kProfileYaml;

// The help of the root and of each subcommand, byte for byte.
constexpr const char* kRootHelp =
    "The quorctl cli tool provides all the necessary general functionality for administrating an appliance\n"
    "\t       within the API.\n"
    "\n"
    "Usage:\n"
    "  quorctl [command]\n"
    "\n"
    "Available Commands:\n"
    "  auditlog         Retrieves a paginated set of results from the audit log.\n"
    "  deregister       Deregister an appliance from the API. \n"
    "  disable          Marks the appliance as disabled within the appliance API.\n"
    "  disableacl       Disable the ACL restrictions for an appliance.\n"
    "  enable           Enable a previously disabled appliance.\n"
    "  enableacl        Enables all of the ACL restrictions for an appliance.\n"
    "  genpassphrase    Generate a passphrase for the specified appliance.\n"
    "  help             Help about any command\n"
    "  lookup           Look up the details for a single appliance.\n"
    "  lookupacl        Review the status of ACL for this appliance.\n"
    "  lookupnetworkacl Retrieve a list of all the registered ACL CIDR blocks.\n"
    "  passphrase       Retrieve the clear text version of a stored passphrase.\n"
    "  passphrases      Retrieve a list IDs of all stored passphrases for the specified appliance ID.\n"
    "  register         Register an appliance\n"
    "  resetauth        Resets the authentication token for an appliance.\n"
    "  updatenetworkacl Modify the whitelist of network CIDR blocks.\n"
    "  version          Display the tools version and build number.\n"
    "\n"
    "Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"
    "  -h, --help                 help for quorctl\n"
    "\n"
    "Use \"quorctl [command] --help\" for more information about a command.\n";

// Keyed by the subcommand's name, which EverySubcommandHelp also passes as the argument, so an
// entry added here is tested without further code. The failure tests cut their expected usage from
// the same texts through UsageOf, so each entry needs a "Usage:" line. The help command is listed
// in kRootHelp but has no entry here.
const std::map<std::string, std::string> kCommandHelp = {
    {"auditlog",
    "Retrieves a paginated set of results from the audit log.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl auditlog <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  auditlog aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "      --end string     Include entries before and including this date till midnight.\n"
    "  -h, --help           help for auditlog\n"
    "      --start string   Include entries after and including this date from midnight.\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"deregister",
    "This command allows the user to deregister an appliance as long as it was registered within 24 hours.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl deregister <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  deregister aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for deregister\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"disable",
    "Disables an appliance, a disabled appliance will no longer be allowed to interact with the API.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl disable <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  disable aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for disable\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"disableacl",
    "This will disable all ACL restrictions for an appliance. This will allow all clients with a valid authentication token to interact with the API on behalf of the appliance.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl disableacl <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  disableacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for disableacl\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"enable",
    "This command allows a user to enable an appliance that was previously disabled.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl enable <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  enable aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for enable\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"enableacl",
    "This will enable all of the ACL restrictions for an appliance.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl enableacl <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  enableacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for enableacl\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"genpassphrase",
    "Generates a new passphrase for the specified appliance and stores it in the next available ID.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID:\tThe ID of the appliance.\n"
    "  PASSPHRASE_ID: A valid string with a length great-than zero and less-than or equal-to fifty characters.\n"
    "\n"
    "Usage:\n"
    "  quorctl genpassphrase <APPLIANCE_ID> <PASSPHRASE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  genpassphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor\n"
    "\n"
    "Flags:\n"
    "      --auth-token string   Specify the appliance authentication token from the command line.\n"
    "  -h, --help                help for genpassphrase\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"lookup",
    "Look up the details for a single appliance.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl lookup <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  lookup aaaaaaaa-bbbb-dddd-eeee-ffffffffffff\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for lookup\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"lookupacl",
    "Request the status of all associated ACL components.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl lookupacl <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  lookupacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for lookupacl\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"lookupnetworkacl",
    "This command will retrieve a list of all the whitelisted CIDR blocks.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl lookupnetworkacl <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  lookupnetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "      --auth-token string   Specify the authentication token to use. This will override the configuration file.\n"
    "  -f, --flatten             Causes the list of CIDR blocks to be listed as a semi-colon delimited string instead of the human readable format.\n"
    "  -h, --help                help for lookupnetworkacl\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"passphrase",
    "Retrieve the clear text version of a stored passphrase.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "  PASSPHRASE_ID: A string which represents the passphrase ID.\n"
    "\n"
    "Usage:\n"
    "  quorctl passphrase <APPLIANCE_ID> <PASSPHRASE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    " passphrase aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee loremipsumdolor\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for passphrase\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"passphrases",
    "Retrieve a list of IDs of each passphrase that is stored for the specified appliance ID.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl passphrases <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  passphrases aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for passphrases\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"register",
    "This command allows the user to register a new appliance with the API.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl register <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  register aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for register\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"resetauth",
    "Resetting an appliances auth token will invalidate the previous authentication token and issue a new one.\n"
    "\tThis is a destructive action which cannot be reversed.\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID: The ID of the appliance.\n"
    "\n"
    "Usage:\n"
    "  quorctl resetauth <APPLIANCE_ID> [flags]\n"
    "\n"
    "Examples:\n"
    "  resetauth aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for resetauth\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"updatenetworkacl",
    "This command will update the whitelist of CIDR blocks\n"
    "\n"
    "Arguments:\n"
    "  APPLIANCE_ID:\tUUIDv4 identifier of the appliance to operate with.\n"
    "  CIDR_BLOCKS:\tA semicolon separated list of valid CIDR blocks.\n"
    "\n"
    "Usage:\n"
    "  quorctl updatenetworkacl <APPLIANCE_ID> <CIDR_BLOCKS> [flags]\n"
    "\n"
    "Examples:\n"
    "  quorctl updatenetworkacl aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee 198.51.100.1/24;209.0.113.1/24\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for updatenetworkacl\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
    {"version",
    "Displays the version and build number for the tool.\n"
    "\n"
    "Usage:\n"
    "  quorctl version [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for version\n"
    "\n"
    "Global Flags:\n"
    "      --config string        config file (default is $HOME/.quorctl.yaml)\n"
    "      --environment string   The environment configuration to use (default: development) (default \"development\")\n"},
};

// Gives the part of a command's help that follows an error on stderr: from "Usage:" to the end,
// without the description and the argument list. Deriving it from kCommandHelp means that a
// changed flag text is edited in one place for both the help tests and the failure tests.
std::string UsageOf(const std::string& command) {
  // at() throws std::out_of_range for a name without an entry, so a mistyped command ends the test
  // instead of comparing with an empty usage.
  const std::string& help = kCommandHelp.at(command);
  // The cut is at the first "Usage:\n". For version it drops the one-line description and the
  // blank line after it. Without a match, find() gives npos and substr() throws.
  return help.substr(help.find("Usage:\n"));
}

// Well-formed, so that a case using it fails on the argument count or on the second argument and
// not on the ID itself.
constexpr const char* kValidId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";

// No configuration file is written here. The version command reports that on stdout before it
// fails, so an output of nothing but the help text shows that the search did not take place.
TEST_F(CmdTest, RootHelpReadsNoConfiguration) {
  // The four forms are no argument at all, both help flags, and a global flag without a command.
  // The last names an environment that no profile defines and still succeeds, so the value is not
  // checked on this path.
  for (auto args : std::vector<std::vector<std::string>>{{}, {"--help"}, {"-h"}, {"--environment", "x"}}) {
    auto r = Quorctl(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kRootHelp);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CmdTest, EverySubcommandHelp) {
  WriteHomeConfig(".quorctl.yaml", "not: [valid");  // would fail if it were read
  // The name is streamed into each expectation because the loop shares its source lines among all
  // commands; without it a failure would not tell which help text differs.
  for (const auto& [name, text] : kCommandHelp) {
    auto r = Quorctl({name, "--help"});
    EXPECT_EQ(r.status, 0) << name;
    // Equality with the bare help text also rules out a "Using config file" line in front of it,
    // which the help command does print.
    EXPECT_EQ(r.out, text) << name;
    EXPECT_EQ(r.err, "") << name;
  }
}

// "help lookup" and "lookup --help" end in the same text but take different paths: the first goes
// through the configuration step, the second does not.
TEST_F(CmdTest, HelpCommandReadsTheConfigurationButLoadsNoProfile) {
  // The file parses but has no "development" entry, the default environment. A command that needs
  // a profile would fail on it, so status 0 shows that help stops before that step.
  const std::string path = WriteHomeConfig(".quorctl.yaml", "other: {}\n");
  auto r = Quorctl({"help", "lookup"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Using config file: " + path + "\n" + kCommandHelp.at("lookup"));
  EXPECT_EQ(r.err, "");
}

TEST_F(CmdTest, VersionWithAProfile) {
  const std::string path = WriteHomeConfig(".quorctl.yaml", kProfileYaml);
  // version takes surplus arguments without complaint, unlike register, where one extra argument
  // is an error.
  auto r = Quorctl({"version", "ignored", "args"});
  EXPECT_EQ(r.status, 0);
  // In text mode the configuration notice shares stdout with the result and comes first. With JSON
  // output it goes to stderr, as the last test in this file expects.
  EXPECT_EQ(r.out, "Using config file: " + path + "\nVersion: 1.2.0 (build: df999)\n");
  EXPECT_EQ(r.err, "");
}

// A configuration file that is not found is only reported, and the run goes on. What ends it is
// the next step, which finds no "development" profile.
TEST_F(CmdTest, VersionWithoutConfigurationFailsOnTheProfile) {
  auto r = Quorctl({"version"});
  const std::string message = "Unconfigured environment \"development\"";
  EXPECT_EQ(r.status, 255);
  // The searched folders appear inside one pair of brackets, home first and then the working
  // directory, separated by a space. The notice is on stdout only and is not part of the error
  // text.
  EXPECT_EQ(r.out, "Config File \".quorctl\" Not Found in \"[" + home.path() + " " + work.path() + "]\"\n" +
                       message + "\n");
  // The failure appears twice: bare on stdout, and on stderr with the "Error: " prefix and the
  // usage. The usage already ends in a line end, so the added one leaves a blank line at the end.
  EXPECT_EQ(r.err, "Error: " + message + "\n" + UsageOf("version") + "\n");
}

TEST_F(CmdTest, ExplicitConfigFileWinsOverTheHomeFile) {
  // An empty profile cannot pass the start-up checks, so if this file were picked instead of the
  // explicit one, the status would be 255 and not 0.
  WriteHomeConfig(".quorctl.yaml", "development: {}\n");
  // The file lies in a subfolder under a different name, out of reach of the search through the
  // home and working directories; only --config can lead to it.
  const std::string other = work.Write("elsewhere/profile.yaml", kProfileYaml);
  // The global flag stands before the command here and after it in the next call; both places must
  // work.
  auto r = Quorctl({"--config", other, "version"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Using config file: " + other + "\nVersion: 1.2.0 (build: df999)\n");

  // The file exists but is empty, so the refusal rests on the extension and not on the content.
  auto unsupported = Quorctl({"version", "--config", work.Write("profile.ini", "")});
  // Only the first line is compared, since other failure text may follow. It also shows that no
  // "Using config file" line is printed for a file of an unsupported type.
  EXPECT_EQ(unsupported.out.substr(0, unsupported.out.find('\n')), "Unsupported Config Type \"ini\"");
  EXPECT_EQ(unsupported.status, 255);
}

TEST_F(CmdTest, EnvironmentNameIsCaseInsensitive) {
  // Letter case is mixed on both sides: the file has "production" with the keys DSN and
  // AdminToken, the command line has "Production". The success needs the environment name and the
  // keys to be matched without regard to case.
  WriteHomeConfig(".quorctl.json",
                  R"({"production": {"DSN": "https://prod.example.com", "AdminToken": "a", "superadmintoken": "s",
                      "mfrtoken": "m"}})");
  auto r = Quorctl({"version", "--environment", "Production"});
  EXPECT_EQ(r.status, 0) << r.out;

  auto missing = Quorctl({"version", "--environment", "Staging"});
  EXPECT_EQ(missing.status, 255);
  // The message repeats the name as typed, with its capital S, and not the form used for the
  // lookup. The text is searched for, not compared whole, because the configuration notice comes
  // before it.
  EXPECT_NE(missing.out.find("Unconfigured environment \"Staging\"\n"), std::string::npos) << missing.out;
}

TEST_F(CmdTest, EnvironmentVariableOverridesTheProfileEntry) {
  WriteHomeConfig(".quorctl.yaml", kProfileYaml);
  // The variable's name is the environment's name in upper case. Its plain text takes the place of
  // the whole profile map, so no dsn entry can be found in it, although the file on its own would
  // pass.
  env["DEVELOPMENT"] = "some text";
  auto r = Quorctl({"version"});
  EXPECT_EQ(r.status, 255);
  // This is the same message as for a profile without a dsn, the first case of
  // StartUpChecksInOrder.
  EXPECT_NE(r.out.find("Unable to convert defined API DSN into a string"), std::string::npos) << r.out;
}

TEST_F(CmdTest, StartUpChecksInOrder) {
  struct Case {
    // Each line needs its two leading spaces, since the text is appended directly below
    // "development:" and YAML takes the nesting from the indentation.
    std::string profile;  // YAML body of the "development" map
    std::string failure;  // empty: passes
  } cases[] = {
      {"  admintoken: a\n", "Unable to convert defined API DSN into a string"},
      {"  dsn: 'https://h/%zz'\n", "Unable to parse supplied DSN, received 'https://h/%zz': invalid URL escape \"%zz\""},
      // A password in the DSN is never shown.
      {"  dsn: 'https://ops:S3CR3T@h/%zz'\n",
       "Unable to parse supplied DSN, received 'https://ops:xxxxx@h/%zz': invalid URL escape \"%zz\""},
      {"  dsn: 'https://ops:S3CR3T@'\n", "Unable to parse supplied DSN, received 'https://ops:xxxxx@': missing host"},
      {"  dsn: http://api.example.com\n", "DSN specified with an unsupported scheme, must be https."},
      {"  dsn: ''\n", "DSN specified with an unsupported scheme, must be https."},
      {"  dsn: api.example.com\n", "DSN specified with an unsupported scheme, must be https."},
      {"  dsn: HTTPS://api.example.com:8443/v1\n", "Unable to parse adminToken from configuration file."},
      {"  dsn: https://api.example.com\n  admintoken: a\n", "Unable to parse superAdminToken from configuration file."},
      {"  dsn: https://api.example.com\n  admintoken: a\n  superadmintoken: s\n",
       "Unable to parse mfrToken from configuration file."},
      {"  dsn: https://api.example.com\n  admintoken: ''\n  superadmintoken: s\n  mfrtoken: m\n", ""},
  };
  for (const auto& c : cases) {
    // Overwrites the same home file in each round, so no case sees entries of the one before.
    WriteHomeConfig(".quorctl.yaml", "development:\n" + c.profile);
    auto r = Quorctl({"version"});
    // The passing case prints the version instead of a failure, so the comparisons below would not
    // fit it; only its status is checked.
    if (c.failure.empty()) {
      EXPECT_EQ(r.status, 0) << c.profile << r.out;
      continue;
    }
    EXPECT_EQ(r.status, 255) << c.profile;
    // Comparing the whole of stdout, not just searching it, proves that a single failure is
    // reported, even where several tokens are missing.
    EXPECT_EQ(r.out, "Using config file: " + home.File(".quorctl.yaml") + "\n" + c.failure + "\n") << c.profile;
    // The masked password has to hold on this stream too: the same failure text, with xxxxx in
    // place of the password, is expected on both.
    EXPECT_EQ(r.err, "Error: " + c.failure + "\n" + UsageOf("version") + "\n") << c.profile;
  }
}

// The cases fix which rule is reported first when several are broken. The argument count comes
// before the UUID, and the UUID before the second argument: genpassphrase with "nope" and an empty
// passphrase ID complains about the UUID alone. register has its own wording, and gives the same
// "Missing" text for too many arguments as for none.
TEST_F(CmdTest, ArgumentRulesAndUUIDParsing) {
  // A complete profile gets each run past the start-up checks, which come before the argument
  // rules; otherwise the cases would end with a profile error.
  WriteHomeConfig(".quorctl.yaml", kProfileYaml);
  struct Case {
    // The command's name must come first, because the expected usage is looked up by args[0].
    std::vector<std::string> args;
    std::string failure;
  } cases[] = {
      {{"lookup"}, "Missing appliance UUID argument."},
      {{"auditlog"}, "Missing appliance UUID argument."},
      {{"lookup", "nope"}, "Unable to parse appliance UUID, received 'nope'"},
      {{"disable", "6BA7B810-9DAD-41D1-80B4-00C04FD430CX"},
       "Unable to parse appliance UUID, received '6BA7B810-9DAD-41D1-80B4-00C04FD430CX'"},
      {{"register"}, "Missing the required UUID argument."},
      {{"register", kValidId, "extra"}, "Missing the required UUID argument."},
      {{"register", "nope"}, "Unable to parse supplied UUID 'nope': invalid UUID format"},
      {{"passphrase", kValidId}, "Missing required arguments."},
      {{"passphrase", kValidId, "a", "b"}, "Missing required arguments."},
      {{"genpassphrase", kValidId}, "Missing required arguments."},
      {{"genpassphrase", "nope", ""}, "Unable to parse appliance UUID, received 'nope'"},
      {{"genpassphrase", kValidId, ""}, "Invalid passphrase ID, received ''"},
      {{"updatenetworkacl", kValidId}, "Missing appliance UUID or CIDR blocks argument."},
      {{"updatenetworkacl", kValidId, "a", "b"}, "Missing appliance UUID or CIDR blocks argument."},
      {{"updatenetworkacl", "nope", ""}, "Unable to parse appliance UUID, received 'nope'"},
      {{"updatenetworkacl", kValidId, ""}, "Invalid CIDR blocks definition ''."},
      {{"lookup", "\xff\xfe"}, "Unable to parse appliance UUID, received '\xff\xfe'"},
  };
  for (const auto& c : cases) {
    auto r = Quorctl(c.args);
    EXPECT_EQ(r.status, 255) << c.failure;
    // For the last case this means that the bytes 0xff 0xfe come back unchanged in text mode; they
    // are not replaced as DumpJson does in JSON text.
    EXPECT_EQ(r.out, "Using config file: " + home.File(".quorctl.yaml") + "\n" + c.failure + "\n");
    EXPECT_EQ(r.err, "Error: " + c.failure + "\n" + UsageOf(c.args[0]) + "\n");
  }
}

// These errors arise while the command line is taken apart, before the configuration is read. A
// valid home file is in place, yet no expected stdout has a "Using config file" line.
TEST_F(CmdTest, UnknownCommandAndFlagErrors) {
  WriteHomeConfig(".quorctl.yaml", kProfileYaml);
  // "lokup" is one letter short of "lookup", near enough for a suggestion. The valid ID behind it
  // plays no part in the error.
  auto r = Quorctl({"lokup", kValidId});
  const std::string text = "unknown command \"lokup\" for \"quorctl\"\n\nDid you mean this?\n\tlookup\n";
  EXPECT_EQ(r.status, 255);
  // No command was found, so there is no usage to show; a hint at the root help stands in its
  // place. The text ends in a line end of its own, which makes the next one a blank line.
  EXPECT_EQ(r.err, "Error: " + text + "\nRun 'quorctl --help' for usage.\n");
  EXPECT_EQ(r.out, text + "\n");

  auto exact = Quorctl({"enable"});  // an exact name runs, even with close neighbours
  // The argument error proves that enable was run and not answered with a suggestion. Comparing
  // the first line is enough, as the usage after it is covered by the argument cases.
  EXPECT_EQ(exact.err.substr(0, exact.err.find('\n')), "Error: Missing appliance UUID argument.");

  // Here the command is known when the flag fails, so the usage is that of lookup, in contrast to
  // the unknown command above.
  auto f = Quorctl({"lookup", "--bogus", kValidId});
  EXPECT_EQ(f.status, 255);
  EXPECT_EQ(f.err, "Error: unknown flag: --bogus\n" + UsageOf("lookup") + "\n");
  EXPECT_EQ(f.out, "unknown flag: --bogus\n");

  // --config is the last word, so nothing is left to be its value; the valid ID before it is not
  // taken for one.
  auto g = Quorctl({"lookup", kValidId, "--config"});
  EXPECT_EQ(g.err, "Error: flag needs an argument: --config\n" + UsageOf("lookup") + "\n");
}

}  // namespace

// QUORCTL_CONFIG and QUORCTL_ENVIRONMENT stand in for the flags when the
// command line does not give them; empty variables count as absent.
TEST_F(CmdTest, VariablesStandInForAbsentFlags) {
  // An empty profile makes the home file recognisable by its status: a case that falls back to it
  // ends in 255, while staging.yaml and other.yaml can end in 0.
  WriteHomeConfig(".quorctl.yaml", "development: {}\n");
  // Puts the entries of the usual profile under another name. 13 is the length of
  // "development:\n", the line that "staging:\n" replaces, so kProfileYaml has to begin with
  // exactly that line. The resulting file has no "development" profile, and a run that takes the
  // file but not the environment variable would fail.
  const std::string staging = work.Write("staging.yaml", "staging:\n" + std::string(kProfileYaml).substr(13));
  const std::string other = work.Write("other.yaml", kProfileYaml);
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    // "--config=" counts as given although its value is empty: it keeps QUORCTL_CONFIG out and
    // leaves the usual search, which ends at the home file. An empty variable, in contrast, is
    // treated as if it were not there.
    std::vector<std::string> flags;
    std::string file_used;  // empty: the home file
    // Tells apart cases that use the same file: other.yaml gives 0 with "development" and 255 with
    // "nope", while the first output line is the same.
    int status;
  } cases[] = {
      {"file and environment from variables", {{"QUORCTL_CONFIG", staging}, {"QUORCTL_ENVIRONMENT", "staging"}}, {},
       staging, 0},
      {"--config wins over QUORCTL_CONFIG", {{"QUORCTL_CONFIG", staging}}, {"--config", other}, other, 0},
      {"--environment wins over QUORCTL_ENVIRONMENT",
       {{"QUORCTL_CONFIG", other}, {"QUORCTL_ENVIRONMENT", "staging"}}, {"--environment", "development"}, other, 0},
      {"an explicit empty --config searches as usual", {{"QUORCTL_CONFIG", staging}}, {"--config="}, "", 255},
      {"empty variables are absent", {{"QUORCTL_CONFIG", ""}, {"QUORCTL_ENVIRONMENT", ""}}, {}, "", 255},
      {"an empty QUORCTL_ENVIRONMENT means development", {{"QUORCTL_CONFIG", other}, {"QUORCTL_ENVIRONMENT", ""}},
       {}, other, 0},
      {"the variable's environment must exist", {{"QUORCTL_CONFIG", other}, {"QUORCTL_ENVIRONMENT", "nope"}}, {},
       other, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning a new map drops the variables of the previous case, which would otherwise leak
    // into this one. HOME has to be put back because the search for the home file depends on it.
    env = {{"HOME", home.path()}};
    // insert() leaves existing keys alone, so a case could not replace HOME this way; none of them
    // tries to.
    env.insert(c.vars.begin(), c.vars.end());
    std::vector<std::string> args = {"version"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const auto r = Quorctl(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The path is filled in here and not in the table, where an empty string marks the cases that
    // end at the home file.
    const std::string used = c.file_used.empty() ? home.File(".quorctl.yaml") : c.file_used;
    // The notice is the first line whether the run succeeds or fails later on the profile, so one
    // comparison serves both kinds of case.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Using config file: " + used);
  }
}

// The flag wins over the variable, so a variable it overrides is never judged.
TEST_F(CmdTest, OutputFlagWinsOverABadOutputVariable) {
  const std::string path = WriteHomeConfig(".quorctl.yaml", kProfileYaml);
  env["QUORCTL_OUTPUT"] = "yaml";
  // The short flag stands before the command, so it has to be accepted at the root as well.
  const auto r = Quorctl({"-o", "json", "version"});
  EXPECT_EQ(r.status, 0);
  // In JSON mode stdout is this single line, version before build, so a caller can parse the
  // stream as it is.
  EXPECT_EQ(r.out, "{\"version\":\"1.2.0\",\"build\":\"df999\"}\n");
  // The configuration notice is not dropped in JSON mode but moved here. Equality also shows that
  // no complaint about the variable's value is printed.
  EXPECT_EQ(r.err, "Using config file: " + path + "\n");
}
