// The hidden completion entry point in-process: it finds the configuration as
// every command does, prints only the environment names, needs no profile and
// sends nothing; and no help or suggestion shows it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/stub_client.h"

namespace {

using cmdtest::CmdTest;
using cmdtest::Outcome;

class Complete : public CmdTest {
 protected:
  std::shared_ptr<testsupport::StubClient> stub = std::make_shared<testsupport::StubClient>();
  void SetUp() override { http = stub; }
  void TearDown() override { EXPECT_TRUE(stub->Requests().empty()); }
};

// A profile the start-up hook would refuse: completion must not care.
constexpr const char* kHomeYaml =
    "Staging:\n  dsn: http://plain.example.com\n"
    "development:\n  dsn: https://api.example.com\n"
    "retries: 5\n";

TEST_F(Complete, PrintsTheNamesOfTheFileTheToolWouldRead) {
  WriteHomeConfig(".quorctl.yaml", kHomeYaml);
  work.Write(".quorctl.json", R"({"worktree": {}})");
  const std::string named = work.Write("named.toml", "[Production]\ndsn = \"https://x\"\n[qa]\n");
  const std::string other = work.Write("other.hcl", "other { dsn = \"https://y\" }\n");

  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string names;
  } cases[] = {
      {{"__complete", "environments"}, {}, "development\nstaging\n"},
      {{"__complete", "environments", "--config", named}, {}, "production\nqa\n"},
      {{"__complete", "environments", "--config=" + named}, {}, "production\nqa\n"},
      {{"--config", named, "__complete", "environments"}, {}, "production\nqa\n"},
      {{"__complete", "environments"}, {{"QUORCTL_CONFIG", named}}, "production\nqa\n"},
      {{"__complete", "environments", "--config", other}, {{"QUORCTL_CONFIG", named}}, "other\n"},
      // Flags of the tool are taken and make no difference.
      {{"-o", "json", "__complete", "environments", "--environment", "nope"}, {}, "development\nstaging\n"},
      {{"__complete", "environments"}, {{"QUORCTL_OUTPUT", "bogus"}, {"DEVELOPMENT", "x"}}, "development\nstaging\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    for (const auto& [name, value] : c.env) env[name] = value;
    const Outcome r = Quorctl(c.args);
    for (const auto& [name, value] : c.env) env.erase(name);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.names);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Complete, SearchesTheWorkingDirectoryAfterHome) {
  work.Write(".quorctl.properties", "Beta.dsn=https://b\nalpha.dsn=https://a\n");
  const Outcome r = Quorctl({"__complete", "environments"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "alpha\nbeta\n");
}

// Token files are the commands' business: completion reads none of them, so
// a missing one changes nothing and a present one shows nowhere.
TEST_F(Complete, ReadsNoTokenFile) {
  const std::string token = work.Write("admin.token", "file-secret\n");
  WriteHomeConfig(".quorctl.yaml", "development:\n  admintoken_file: " + token +
                                       "\n  mfrtoken_file: /nonexistent\nstaging:\n  mfrtoken_file: " + token + "\n");
  const Outcome r = Quorctl({"__complete", "environments"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "development\nstaging\n");
  EXPECT_EQ(r.err, "");
}

// A name that would span lines or carry escapes is no word to offer.
TEST_F(Complete, LeavesOutNamesWithControlCharacters) {
  WriteHomeConfig(".quorctl.json", R"({"a\nb": {}, "c\u001b[2J": {}, "del\u007f": {}, "with space": {}, "d": {}})");
  const Outcome r = Quorctl({"__complete", "environments"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "d\nwith space\n");
}

// Failures keep the tool's exit status, and print no name.
TEST_F(Complete, FailuresExitWith255) {
  const std::string broken = work.Write("broken.yaml", "development: [\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"__complete", "environments"}, "Config File \".quorctl\" Not Found in"},
      {{"__complete", "environments", "--config", broken}, "While parsing config: "},
      {{"__complete"}, "expected: environments"},
      {{"__complete", "profiles"}, "expected: environments"},
  };
  for (const auto& c : cases) {
    const Outcome r = Quorctl(c.args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.substr(0, 7 + c.error.size()), "Error: " + c.error) << r.err;
  }
}

TEST_F(Complete, NoHelpOrSuggestionNamesIt) {
  EXPECT_EQ(Quorctl({"--help"}).out.find("__complete"), std::string::npos);
  EXPECT_EQ(Quorctl({"help"}).out.find("__complete"), std::string::npos);
  const Outcome typo = Quorctl({"__complet"});
  EXPECT_EQ(typo.status, 255);
  EXPECT_EQ(typo.err, "Error: unknown command \"__complet\" for \"quorctl\"\nRun 'quorctl --help' for usage.\n");
}

}  // namespace
