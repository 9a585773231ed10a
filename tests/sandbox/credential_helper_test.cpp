// A profile that leaves its admin token to a credential helper, through the
// built quorctl against the sandbox. The helpers are small shell scripts that
// note each run (its input, one line) in a file beside them; the sandbox's own
// record of requests says what was sent.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "tests/testsupport/process.h"
#include "tests/testsupport/sandbox_fixture.h"

namespace sandboxtest {
namespace {

// What a helper prints besides its answer; it must never reach the operator.
constexpr const char* kHelperSecret = "helper-said-this-secret";

class CredentialHelperTest : public SandboxProfileTest {
 protected:
  void SetUp() override {
    SandboxProfileTest::SetUp();
    Serve({}, 40);
  }

  // The profile: the service and its CA, the other two tokens, the helper.
  void WriteConfig(const std::string& helper_line, const std::string& extra = "", bool mfr = true) {
    config_ = home_.Write(".quorctl.yaml", "development:\n  dsn: " + server_->url() + "\n  cafile: " +
                                               server_->ca_file() + "\n  superadmintoken: " + kTokens.superadmin +
                                               "\n" + (mfr ? "  mfrtoken: " + kTokens.manufacturer + "\n" : "") +
                                               helper_line + extra);
    chmod(config_.c_str(), 0600);
  }

  // A helper whose body follows a line that records its input. (A script
  // run from its descriptor is read as /dev/fd/N: its $0 names no folder.)
  std::string WriteHelper(const std::string& body, const std::string& name = "helper") {
    const std::string path = home_.Write(name, "#!/bin/sh\nprintf '%s\\n' \"$(cat)\" >>'" + home_.File("runs") + "'\n" + body);
    chmod(path.c_str(), 0700);
    return path;
  }

  static std::string Answer(const std::string& token, const std::string& tail = "") {
    return "printf '%s\\n' '{\"version\":1,\"tokens\":{\"admintoken\":\"" + token + "\"}" + tail + "}'\n";
  }
  // Both tokens a profile may leave to it, whichever is asked for.
  static std::string Answers(const std::string& admin, const std::string& mfr) {
    return "printf '%s\\n' '{\"version\":1,\"tokens\":{\"admintoken\":\"" + admin + "\",\"mfrtoken\":\"" + mfr +
           "\"}}'\n";
  }

  std::vector<std::string> Runs() const {
    std::vector<std::string> runs;
    std::ifstream in(home_.File("runs"));
    for (std::string line; std::getline(in, line);) runs.push_back(line);
    return runs;
  }

  testsupport::ProcessResult Run(const std::vector<std::string>& args, const testsupport::Environment& env = {}) {
    return testsupport::RunQuorctl(args, {.home = home_.path(),
                                          .secrets = {kTokens.admin, kTokens.superadmin, kTokens.manufacturer,
                                                      kHelperSecret},
                                          .env = env});
  }

  // The API requests the sandbox saw since the last call, as "METHOD target status".
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    const json stats = Stats();
    for (const json& rec : stats["records"])
      sent.push_back(rec["method"].get<std::string>() + " " + rec["target"].get<std::string>() + " " +
                     std::to_string(rec["status"].get<int>()));
    Call("DELETE", "/_sandbox/stats", kTokens.admin);
    return sent;
  }

  std::string First() const { return "00000000-0000-4000-8000-000000000001"; }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string config_;
};

// Every way a helper can fail refuses the command before any request, with
// the text of a bad token file's kind: it names credential_helper and the
// path, never what the helper printed.
TEST_F(CredentialHelperTest, AHelperThatFailsStopsTheCommandBeforeAnyRequest) {
  struct Case {
    std::string name;
    std::string body;     // the helper's, after the line recording its input
    std::string why;      // the end of the message
    mode_t helper_mode = 0700;
    mode_t config_mode = 0600;
    std::string extra = "";  // more profile lines
  };
  const std::string secret = kHelperSecret;
  const std::vector<Case> cases = {
      {"slow, killed with its group", "sleep 31.4159 &\nsleep 31.4159\n" + Answer(kTokens.admin),
       "it ran past its time limit of 1 s and was killed", 0700, 0600, "  credential_helper_timeout: 1\n"},
      {"huge", "head -c 70000 /dev/zero | tr '\\000' a\n", "it printed more than 64 KiB"},
      {"not JSON", "echo '{\"version\":1,\"tokens\":{\"admintoken\":\"" + secret + "\"'\n",
       "it printed what is not one JSON object"},
      {"two objects", Answer(secret) + Answer(secret), "it printed what is not one JSON object"},
      {"another version", "echo '{\"version\":2,\"tokens\":{\"admintoken\":\"" + secret + "\"}}'\n",
       "its answer is not of version 1"},
      {"no tokens object", "echo '{\"version\":1,\"token\":\"" + secret + "\"}'\n",
       "its answer holds no \"tokens\" object"},
      {"the token asked for left out", "echo '{\"version\":1,\"tokens\":{\"mfrtoken\":\"" + secret + "\"}}'\n",
       "its answer gives no admintoken"},
      {"an empty token", Answer(""), "its answer gives an empty admintoken"},
      {"a tab", Answer(secret + "\\t"), "its answer gives a admintoken holding a control byte"},
      {"a line end", Answer(secret + "\\n"), "its answer gives a admintoken holding a control byte"},
      {"a NUL", Answer(secret + "\\u0000"), "its answer gives a admintoken holding a control byte"},
      {"a DEL", Answer(secret + "\\u007f"), "its answer gives a admintoken holding a control byte"},
      {"a bad expiry", Answer(secret, ",\"expires\":\"tomorrow\""), "its \"expires\" is not an RFC 3339 time"},
      {"a valid answer, then a non-zero exit", Answer(secret) + "exit 3\n", "it exited with status 3"},
      {"killed by a signal", "kill -KILL $$\n", "it was ended by signal 9"},
      {"writable by its group", Answer(kTokens.admin), "it is writable by group or others", 0770},
      {"writable by anyone", Answer(kTokens.admin), "it is writable by group or others", 0702},
      {"not executable", Answer(kTokens.admin), "it is not executable", 0600},
      {"a configuration writable by its group", Answer(kTokens.admin),
       "the configuration file " + home_.File(".quorctl.yaml") + " that names it is writable by group or others",
       0700, 0660},
  };
  const std::string path = home_.File("helper");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(home_.File("runs").c_str());
    WriteHelper(c.body);
    chmod(path.c_str(), c.helper_mode);
    WriteConfig("  credential_helper: ./helper\n", c.extra);
    chmod(config_.c_str(), c.config_mode);
    const auto r = Run({"lookup", First()});
    EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
    EXPECT_NE(r.err.find("Error: Unable to get admintoken from credential_helper " + path + ": " + c.why + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find(kHelperSecret), std::string::npos);
    EXPECT_TRUE(Sent().empty()) << "a request went out";
  }
  // The slow helper's own child went with it.
  const auto left = testsupport::RunProcess({"/usr/bin/pgrep", "-f", "sleep 31.4159"}, testsupport::BaseEnvironment());
  EXPECT_EQ(left.exit_code, 1) << "the helper's process group outlived it: " << left.out << left.err;
}

// What the profile names that cannot be run is refused the same way, and a
// bare name is never looked up in PATH, even where PATH holds one.
TEST_F(CredentialHelperTest, OnlyAPathToAnExecutableFileIsRun) {
  const std::string bin = home_.File("bin");
  testsupport::RunProcess({"/bin/mkdir", bin}, testsupport::BaseEnvironment());
  WriteHelper(Answer(kTokens.admin), "bin/helper");
  struct Case {
    std::string named;
    std::string why;
  } cases[] = {
      {"helper", "a helper is named by its path (absolute, or from the configuration file's folder); it is "
                 "never looked up in PATH"},
      {"./missing", "No such file or directory"},
      {"./bin", "it is not a regular file"},
  };
  auto env = testsupport::BaseEnvironment();
  env["PATH"] = bin + ":" + env["PATH"];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    WriteConfig("  credential_helper: " + c.named + "\n");
    const auto r = Run({"lookup", First()}, {{"PATH", env["PATH"]}});
    EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
    EXPECT_NE(r.err.find("from credential_helper "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": " + c.why + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(Sent().empty());
  }
  EXPECT_TRUE(Runs().empty()) << "the helper in PATH ran";
  // The same file named by its path, relative to the configuration's folder or from ~/.
  for (const std::string& named : std::vector<std::string>{"bin/helper", "~/bin/helper", bin + "/helper"}) {
    SCOPED_TRACE(named);
    WriteConfig("  credential_helper: " + named + "\n");
    const auto r = Run({"lookup", First()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Appliance Details:\n\tID: " + First()), std::string::npos) << r.out;
  }
}

// The exchange: one JSON object in, naming only what the command sends; our
// environment without the tool's own token variable; its standard error
// passes through.
TEST_F(CredentialHelperTest, TheHelperIsAskedForWhatTheCommandSends) {
  WriteHelper("env >'" + home_.File("env") + "'\necho 'asking the operator' >&2\n" + Answer(kTokens.admin));
  WriteConfig("  credential_helper: ./helper\n");
  const auto r = Run({"lookup", First()}, {{"QUORCTL_AUTH_TOKEN", "own-token-not-for-helpers"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("asking the operator\n"), std::string::npos) << r.err;
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0], R"({"version":1,"profile":"development","url":")" + server_->url() +
                           R"(","tokens":["admintoken"]})");
  const std::string env = testsupport::ReadFile(home_.File("env"));
  EXPECT_EQ(env.find("QUORCTL_AUTH_TOKEN"), std::string::npos) << env;
  EXPECT_NE(env.find("HOME=" + home_.path() + "\n"), std::string::npos) << env;
  EXPECT_EQ(Sent(), std::vector<std::string>{"GET /appliances/" + First() + " 200"});
  // The trace says it ran, for which token and until when; never the token.
  EXPECT_NE(r.trace.find("* credential helper " + home_.File("helper") + " ran for admintoken; no expiry\n"),
            std::string::npos)
      << r.trace;
}

// A token given any other way wins, and the helper is asked only for what is
// still missing, only when a request is about to carry it.
TEST_F(CredentialHelperTest, ATokenGivenOtherwiseWinsAndTheHelperRunsOnlyWhenNeeded) {
  WriteHelper(Answer(kTokens.admin));
  struct Case {
    std::string name;
    std::string profile;  // more lines
    std::vector<std::string> args;
    testsupport::Environment env;
    bool runs;
  };
  home_.Write("admin", kTokens.admin + "\n");
  const std::vector<Case> cases = {
      {"the profile's own value", "  admintoken: " + kTokens.admin + "\n", {"lookup", First()}, {}, false},
      {"the profile's file", "  admintoken_file: admin\n", {"lookup", First()}, {}, false},
      {"the command line", "", {"lookupnetworkacl", First(), "--auth-token", "appliance-own"}, {}, false},
      {"QUORCTL_AUTH_TOKEN", "", {"lookupnetworkacl", First()}, {{"QUORCTL_AUTH_TOKEN", "appliance-own"}}, false},
      {"neither: the admin token", "", {"lookupnetworkacl", First()}, {}, true},
      {"--help", "", {"lookup", "--help"}, {}, false},
      {"completion", "", {"__complete", "lookup", ""}, {}, false},
      {"a wrong argument", "", {"lookup", "not-a-uuid"}, {}, false},
      {"a configuration error", "  credential_helper_timeout: soon\n", {"lookup", First()}, {}, false},
      {"the other tokens are the profile's", "", {"passphrases", First()}, {}, false},
      {"a dry run looks up with the admin token", "", {"deregister", "--from", "ids", "--dry-run"}, {}, true},
      {"a command that sends no token", "", {"register", NewGuid()}, {}, false},
  };
  home_.Write("ids", PreloadedLines(1, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(home_.File("runs").c_str());
    WriteConfig("  credential_helper: ./helper\n", c.profile);
    Run(c.args, c.env);
    EXPECT_EQ(Runs().size(), c.runs ? 1u : 0u);
    for (const std::string& run : Runs()) EXPECT_NE(run.find(R"("tokens":["admintoken"])"), std::string::npos);
    Sent();
  }
}

// One helper run for a whole fleet run, however many workers want the token
// at once; its token never shows in output or trace.
TEST_F(CredentialHelperTest, AFleetRunRunsTheHelperOnce) {
  WriteHelper("sleep 0.2\n" + Answer(kTokens.admin, ",\"expires\":\"2999-01-01T00:00:00Z\""));
  WriteConfig("  credential_helper: ./helper\n");
  home_.Write("ids", PreloadedLines(1, 40));
  const auto r = Run({"-o", "json", "lookup", "--from", "ids", "--parallel", "8"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Sent().size(), 40u);
  EXPECT_NE(r.trace.find("; its answer expires 2999-01-01T00:00:00Z\n"), std::string::npos) << r.trace;
}

// A 401 to the helper's token runs it once more, saying why, and sends that
// request once more, whatever its method; a second 401 is the command's
// normal failure.
TEST_F(CredentialHelperTest, ARejectedTokenIsRefreshedAndTheRequestResentOnce) {
  const std::string refreshing = "case \"$(tail -1 '" + home_.File("runs") + "')\" in *'\"reason\":\"rejected\"'*) " +
                                 Answers(kTokens.admin, kTokens.manufacturer) + ";; *) " +
                                 Answers("stale-admin", "stale-mfr") + ";; esac\n";
  WriteHelper(refreshing);
  WriteConfig("  credential_helper: ./helper\n", "", false);
  // A POST: never sent twice for an unknown outcome, but a 401 is no such thing.
  auto r = Run({"-o", "json", "resetauth", First()});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Sent(), (std::vector<std::string>{"POST /appliances/" + First() + "/authtoken 401",
                                              "POST /appliances/" + First() + "/authtoken 200"}));
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_NE(Runs()[1].find(R"("reason":"rejected")"), std::string::npos) << Runs()[1];

  // DELETEs of many workers see the stale token rejected: one refresh, each
  // line resent once, each appliance deleted once.
  std::remove(home_.File("runs").c_str());
  home_.Write("ids", PreloadedLines(2, 31));
  r = Run({"-o", "json", "deregister", "--from", "ids", "--parallel", "6", "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Runs().size(), 2u);
  std::map<std::string, std::vector<int>> statuses;
  for (const std::string& sent : Sent()) {
    const auto space = sent.rfind(' ');
    statuses[sent.substr(0, space)].push_back(std::stoi(sent.substr(space + 1)));
  }
  EXPECT_EQ(statuses.size(), 30u);
  int resent = 0;
  for (const auto& [target, got] : statuses) {
    EXPECT_TRUE(got == std::vector<int>{200} || got == (std::vector<int>{401, 200})) << target;
    resent += got.size() == 2;
  }
  EXPECT_GE(resent, 1);

  // A helper that keeps giving a rejected token: no resend with the same
  // token, and the command's usual failure.
  std::remove(home_.File("runs").c_str());
  WriteHelper(Answer("stale-token"));
  r = Run({"-o", "json", "lookup", First()});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("\"status\":401"), std::string::npos) << r.out;
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Runs().size(), 2u);

  // One that gives a new token the service rejects as well: sent twice, and
  // the failed line says so.
  std::remove(home_.File("runs").c_str());
  WriteHelper("echo \"{\\\"version\\\":1,\\\"tokens\\\":{\\\"admintoken\\\":\\\"stale-$$\\\"}}\"\n");
  home_.Write("one", First() + "\n");
  r = Run({"-o", "json", "lookup", "--from", "one"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Runs().size(), 2u);
  EXPECT_NE(r.out.find("\"attempts\":2"), std::string::npos) << r.out;
}

// The helper that ships, serving a fleet run from a real password store: pass
// and gnupg in a throw-away GNUPGHOME and store, which reach it through the
// environment it is given.
TEST_F(CredentialHelperTest, TheShippedPassHelperServesAFleetRun) {
  if (access("/usr/bin/pass", X_OK) != 0 || access("/usr/bin/gpg", X_OK) != 0) GTEST_SKIP() << "pass or gpg missing";
  auto env = testsupport::BaseEnvironment();
  env["HOME"] = home_.path();
  env["GNUPGHOME"] = home_.File("gnupg");
  env["PASSWORD_STORE_DIR"] = home_.File("store");
  mkdir(env["GNUPGHOME"].c_str(), 0700);
  struct AgentStop {
    testsupport::Environment env;
    ~AgentStop() { testsupport::RunProcess({"/usr/bin/gpgconf", "--kill", "gpg-agent"}, env); }
  } agent{env};
  const auto step = [&env](const std::vector<std::string>& argv, const std::string& input = "") {
    const auto r = testsupport::RunProcess(argv, env, {.stdin_text = input});
    EXPECT_EQ(r.exit_code, 0) << argv[0] << " " << argv[1] << ": " << r.out << r.err;
    return r.exit_code == 0;
  };
  ASSERT_TRUE(step({"/usr/bin/gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--quick-gen-key",
                    "quorctl test <test@quorctl.invalid>", "default", "default", "never"}));
  ASSERT_TRUE(step({"/usr/bin/pass", "init", "test@quorctl.invalid"}));
  ASSERT_TRUE(step({"/usr/bin/pass", "insert", "-m", "quorctl/development/admintoken"}, kTokens.admin + "\n"));

  WriteConfig("  credential_helper: " + testsupport::SampleCredentialHelper() + "\n");
  home_.Write("ids", PreloadedLines(1, 40));
  const auto r = Run({"-o", "json", "lookup", "--from", "ids", "--parallel", "8"},
                     {{"GNUPGHOME", env["GNUPGHOME"]}, {"PASSWORD_STORE_DIR", env["PASSWORD_STORE_DIR"]}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.out, "\"result\":{\"id\":"), 40) << r.out;
  EXPECT_EQ(Count(r.trace, "* credential helper "), 1) << r.trace;
  EXPECT_EQ(Sent().size(), 40u);

  // An entry the store lacks: the helper's own complaint on standard error,
  // and the command refused before any request.
  WriteConfig("  credential_helper: " + testsupport::SampleCredentialHelper() + "\n", "", false);
  const auto missing = Run({"deregister", First()},
                           {{"GNUPGHOME", env["GNUPGHOME"]}, {"PASSWORD_STORE_DIR", env["PASSWORD_STORE_DIR"]}});
  EXPECT_EQ(missing.exit_code, 255) << missing.err;
  EXPECT_NE(missing.err.find("quorctl-credential-pass: pass show quorctl/development/mfrtoken failed"),
            std::string::npos)
      << missing.err;
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace sandboxtest
