/*
 * Runs the built quorctl against the sandbox and compares its output with exact expected text.
 * Each command goes through Run, which supplies the home folder, environment and secrets; Ok adds
 * the checks for exit status 0 and the leading config line, then strips that line. Tour chains
 * these calls over one appliance, so its order matters: later steps rely on the tokens,
 * passphrases and ACL state left by earlier ones. WriteProfile must have run first, since Ok
 * builds the expected config line from `config_`.
 */
#include "tests/testsupport/sandbox_quorctl_fixture.h"

#include <regex>

#include "sandbox/profile.h"

namespace sandboxtest {

void QuorctlTest::WriteProfile(const std::string& dsn) {
  config_ = home_.File(".quorctl.yaml");
  ASSERT_EQ(sandbox::WriteProfile(config_, dsn, kTokens, sandbox::Existing::kReplace, {.cafile = server_->ca_file()}),
            nullptr);
}

testsupport::ProcessResult QuorctlTest::Run(const std::vector<std::string>& args, const std::string& input,
                                            const testsupport::Environment& env, const std::vector<std::string>& own) {
  std::vector<std::string> secrets = {kTokens.admin, kTokens.superadmin, kTokens.manufacturer};
  secrets.insert(secrets.end(), own.begin(), own.end());
  testsupport::Environment all = env_;
  // On a name set in both, the value for this run wins over the fixture's `env_`.
  for (const auto& [name, value] : env) all[name] = value;
  auto r = testsupport::RunQuorctl(args, {.home = home_.path(),
                                          .secrets = secrets,
                                          .env = all,
                                          .options = {.stdin_text = input}});
  traces_ += r.trace;
  return r;
}

std::string QuorctlTest::Ok(const std::vector<std::string>& args, const std::string& input) {
  const auto r = Run(args, input);
  EXPECT_EQ(r.exit_code, 0) << args.front() << "\nout: " << r.out << "\nerr: " << r.err;
  const std::string first = "Using config file: " + config_ + "\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first) << args.front();
  // substr throws when its start lies past the end, so the start is capped: output shorter than
  // the config line yields "" and the test goes on after the failed expectation above.
  return r.out.substr(std::min(first.size(), r.out.size()));
}

void QuorctlTest::Tour() {
  const std::string g = NewGuid();

  const std::string registered = Ok({"register", g});
  std::smatch m;
  ASSERT_TRUE(std::regex_match(registered, m,
                               std::regex("Registration was successful, details found below.\n\tAuthToken: (\\w+)\n")))
      << registered;
  // The match refers into `registered`, so the token is copied out before `m` is reused for the
  // reset output.
  const std::string first_token = m[1];
  // Fetched over the fixture's own HTTPS client, so the expected time does not come from the
  // program under test.
  const std::string created = Created(g);
  const auto details = [&](const std::string& status) {
    return "Appliance Details:\n\tID: " + g + "\n\tCreated: " + created + "\n\tStatus: " + status + "\n";
  };

  EXPECT_EQ(Ok({"lookup", g}), details("enabled"));
  EXPECT_EQ(Ok({"disable", g}), details("disabled"));
  EXPECT_EQ(Ok({"enable", g}), details("enabled"));

  const std::string reset = Ok({"resetauth", g});
  ASSERT_TRUE(std::regex_match(reset, m, std::regex(details("enabled") + "\tAuth Token: (\\w+)\n"))) << reset;
  const std::string token = m[1];
  EXPECT_NE(token, first_token);

  const std::string generated = "A passphrase was successfully generated, you may request it using the following "
                                "ID.\nAppliance ID: " + g + "\n\tPassphrase ID: ";
  EXPECT_EQ(Ok({"genpassphrase", "--auth-token", token, g, "backup-key"}), generated + "backup-key\n");
  // Without --auth-token the command prompts, and the token is fed on standard input. The prompt,
  // 22 characters long, lands in the same output, so the result is searched for rather than
  // compared whole.
  const std::string prompted = Ok({"genpassphrase", g, "disk key"}, token + "\n");
  EXPECT_EQ(prompted.substr(0, 22), "Appliance Auth Token: ");
  EXPECT_NE(prompted.find(generated + "disk key\n"), std::string::npos) << prompted;

  EXPECT_EQ(Ok({"passphrases", g}), "Passphrase IDs for " + g + ":\n\t[1]: backup-key\n\t[2]: disk key\n");
  // Reads the passphrase straight from the server for comparison; the space in "disk key" must be
  // written %20 in the path.
  const std::string secret = Call("GET", Path(g, "/passphrases/disk%20key"), kTokens.superadmin)
                                 .doc["data"]["attributes"]["passphrase"];
  EXPECT_EQ(Ok({"passphrase", g, "disk key"}),
            "Appliance ID: " + g + " Passphrase ID: disk key\n"
            "Note: This is sensitive data, please secure it appropriately!\n\tPassphrase: " + secret + "\n");

  const std::string path = "/appliances/" + g + "/acl/ip";
  EXPECT_EQ(Ok({"lookupacl", g}),
            "ACLs defined for appliance " + g + ":\n\n[1]: ip_acl\n\tStatus: disabled\n\tPath: " + path + "\n");
  EXPECT_EQ(Ok({"enableacl", g}), "Appliance Details:\n\tID: ip_acl\n\tStatus: enabled\n\tPath: " + path + "\n");
  const std::string listed = "CIDR Blocks for " + g + ":\n\t[1] 198.51.100.0/24\n\t[2] 203.0.113.0/24\n";
  // Both blocks travel as one argument joined by a semicolon. The plain listing numbers them one a
  // line, while -f prints them joined again, in the form this command takes.
  EXPECT_EQ(Ok({"updatenetworkacl", g, "198.51.100.0/24;203.0.113.0/24"}), listed);
  EXPECT_EQ(Ok({"lookupnetworkacl", g}), listed);
  EXPECT_EQ(Ok({"lookupnetworkacl", "-f", g}), "CIDR Blocks for " + g + ":\n\t198.51.100.0/24;203.0.113.0/24\n");
  EXPECT_EQ(Ok({"disableacl", g}), "Appliance Details:\n\tID: ip_acl\n\tStatus: disabled\n\tPath: " + path + "\n");

  // Has to follow the commands whose events are looked for below, and precede deregister. The "q"
  // is there for a pager prompt, though the count below expects none.
  const std::string log = Ok({"auditlog", g}, "q\n");
  EXPECT_EQ(log.substr(0, 20), "Audit log entries:\n\n");
  for (const char* event : {"appliance.register", "appliance.lookup", "appliance.status", "appliance.reset_token",
                            "passphrase.generate", "passphrase.list", "passphrase.read", "acl.lookup", "acl.switch",
                            "acl.whitelist_replace", "acl.whitelist_read"}) {
    EXPECT_NE(log.find(event), std::string::npos) << event << " missing from\n" << log;
  }
  EXPECT_EQ(Count(log, "Press enter"), 0);  // one page

  EXPECT_EQ(Ok({"deregister", g}), "The appliance was successfully deregistered.\n");
  // A lookup that ends in 404 still goes through Ok: the error text is expected on standard output
  // with exit status 0.
  EXPECT_EQ(Ok({"lookup", g}), "Unable to look up appliance '" + g + "'\n\nError:\n\tStatus: 404\n\tTitle: Not "
                               "Found\n\tDetail: No appliance is registered under " + g + ".\n");
}

}  // namespace sandboxtest
