// The built binary with HOME in a temporary folder: what an operator's shell sees.
#include <gtest/gtest.h>

#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace {

using testsupport::RunProcess;

// Members are initialised in the order they are declared, so home has to stay above env and
// in_home, whose lambdas read home.path(). GoogleTest builds a new fixture for each test, so no
// test sees a configuration file that another one wrote.
struct Binary : ::testing::Test {
  testsupport::TempDir home;
  testsupport::Environment env = [this] {
    auto e = testsupport::BaseEnvironment();
    e["HOME"] = home.path();
    return e;
  }();
  // Running in the temporary folder keeps a configuration file in the directory the tests were
  // started from out of the search.
  testsupport::ProcessOptions in_home = [this] {
    testsupport::ProcessOptions o;
    o.cwd = home.path();
    return o;
  }();
};

TEST_F(Binary, VersionWithAProfileInTheHomeDirectory) {
  // mfrtoken is a TOML integer here while the other values are strings; the run must still succeed
  // with an empty stderr.
  const std::string path = home.Write(".quorctl.toml",
                                      "[development]\ndsn = \"https://api.example.com\"\nadmintoken = \"a\"\n"
                                      "superadmintoken = \"s\"\nmfrtoken = 7\n");
  auto r = RunProcess({testsupport::QuorctlBinary(), "version"}, env, in_home);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Using config file: " + path + "\nVersion: 1.2.0 (build: df999)\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Binary, MissingConfigurationExitsWith255) {
  auto r = RunProcess({testsupport::QuorctlBinary(), "version"}, env, in_home);
  EXPECT_EQ(r.exit_code, 255);
  // Home and working directory are the same folder here: it is searched, and named, once.
  EXPECT_EQ(r.out, "Config File \".quorctl\" Not Found in \"[" + home.path() +
                       "]\"\nUnconfigured environment \"development\"\n");
  // Compares the first line of stderr only; with no newline in it, find returns npos and substr
  // yields the whole text.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: Unconfigured environment \"development\"");
}

TEST_F(Binary, HelpNeedsNoConfiguration) {
  auto r = RunProcess({testsupport::QuorctlBinary(), "lookup", "--help"}, env, in_home);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Look up the details for a single appliance.");
  EXPECT_EQ(r.err, "");
}

TEST_F(Binary, UnknownCommandOnBothStreams) {
  auto r = RunProcess({testsupport::QuorctlBinary(), "versoin"}, env, in_home);
  EXPECT_EQ(r.exit_code, 255);
  // The streams carry different texts: the "Error: " prefix and the closing usage hint belong to
  // stderr alone.
  EXPECT_EQ(r.err,
            "Error: unknown command \"versoin\" for \"quorctl\"\n\nDid you mean this?\n\tversion\n\n"
            "Run 'quorctl --help' for usage.\n");
  EXPECT_EQ(r.out, "unknown command \"versoin\" for \"quorctl\"\n\nDid you mean this?\n\tversion\n\n");
}

}  // namespace
