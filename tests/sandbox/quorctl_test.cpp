// The built quorctl against the sandbox: the whole tour, then the failures
// that need a server with state. HOME holds the profile the sandbox writes.
#include <regex>

#include "sandbox/wire.h"
#include "tests/testsupport/sandbox_quorctl_fixture.h"

namespace sandboxtest {
namespace {

TEST_F(QuorctlTest, TourOfEveryCommand) { Tour(); }

// Register and Age put the server into a state over which quorctl must then fail. Run's output
// begins with the line naming the config file; the texts expected from Ok leave that line out.
TEST_F(QuorctlTest, FailuresThatNeedAServerWithState) {
  const std::string g = NewGuid();
  const std::string old_token = Register(g);

  // Registered twice.
  const auto twice = Run({"register", g});
  EXPECT_EQ(twice.exit_code, 255);
  EXPECT_EQ(twice.out, "Using config file: " + config_ +
                           "\nThere was an error while registering the specified appliance, see the following for "
                           "more details.\n\tStatus: 409\n\tTitle: Conflict\n\tDetails: Appliance " + g +
                           " is registered already.\n\n");

  // Another appliance's token.
  const std::string other_token = Register(NewGuid());
  // The token is a valid one, just not for g, so the answer is 403; a token the server does not
  // know gives 401, as after the reset below.
  EXPECT_EQ(Ok({"lookupnetworkacl", "--auth-token", other_token, g}),
            "Unable to look up the network ACL for appliance '" + g +
                "'\n\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: The token belongs to another appliance.\n");

  // A reset revokes the token the appliance had.
  Ok({"resetauth", g});
  // old_token worked from registration up to the reset. It now counts as unknown, hence 401 and
  // not 403.
  EXPECT_EQ(Ok({"genpassphrase", "--auth-token", old_token, g, "p"}),
            "Unable to generate a new passphrase for '" + g +
                "'\n\nError:\n\tStatus: 401\n\tTitle: Unauthorized\n\tDetail: The X-Auth-Token is not valid.\n");

  // A block that is no IPv4 CIDR block.
  EXPECT_EQ(Ok({"updatenetworkacl", g, "10.0.0.0/8;10.0.0.0/33"}),
            "Unable to update the network ACL for appliance '" + g +
                "'\n\nError:\n\tStatus: 400\n\tTitle: Bad Request\n\tDetail: '10.0.0.0/33' is not an IPv4 CIDR "
                "block.\n");

  // A day later deregistration is refused.
  Age(g, 25);
  // 25 hours is past the 24-hour limit. Created(g) is asked for after the aging, so the expected
  // text holds the registration time the server has by then.
  EXPECT_EQ(Ok({"deregister", g}), "\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: Appliance " + g +
                                       " was registered at " + Created(g) +
                                       "; an appliance can only be deregistered within 24 hours of its "
                                       "registration.\n");
}

// QUORCTL_AUTH_TOKEN carries the appliance's own token for the two commands
// that take one, without a prompt; --auth-token wins over it.
TEST_F(QuorctlTest, OwnTokenFromTheEnvironment) {
  const std::string g = NewGuid();
  const std::string own = Register(g);
  const std::string other = Register(NewGuid());  // the service refuses it for g
  // Runs one command with the variable set, checks the config line and returns the rest, so the
  // expectations below hold just the command's own text.
  const auto run = [&](std::vector<std::string> args, const std::string& variable) {
    const auto r = Run(args, "", {{"QUORCTL_AUTH_TOKEN", variable}}, {own, other});
    // Zero is expected for the refused calls too: these two commands report the service's error in
    // their output, so a caller cannot tell refusal from success by the exit code.
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string first = "Using config file: " + config_ + "\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first);
    // A start beyond the end makes substr throw. With the smaller of the two lengths, output
    // shorter than the config line gives an empty string and an ordinary failed comparison.
    return r.out.substr(std::min(first.size(), r.out.size()));
  };
  const std::string generated = "A passphrase was successfully generated, you may request it using the following "
                                "ID.\nAppliance ID: " + g + "\n\tPassphrase ID: ";
  // Begins with the quote that closes the appliance ID, because it is appended right after g.
  const std::string refused = "'\n\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: The token belongs to another "
                              "appliance.\n";
  EXPECT_EQ(run({"genpassphrase", g, "from-variable"}, own), generated + "from-variable\n");
  // The variable holds the token the service refuses for g, so success here proves that the flag's
  // token was sent.
  EXPECT_EQ(run({"genpassphrase", g, "flag-wins", "--auth-token", own}, other), generated + "flag-wins\n");
  EXPECT_EQ(run({"genpassphrase", g, "refused"}, other),
            "Unable to generate a new passphrase for '" + g + refused);
  EXPECT_EQ(run({"lookupnetworkacl", g}, own), "CIDR Blocks for " + g + ":\n\tNone found.\n");
  EXPECT_EQ(run({"lookupnetworkacl", g}, other), "Unable to look up the network ACL for appliance '" + g + refused);
  EXPECT_EQ(run({"lookupnetworkacl", g, "--auth-token", own}, other), "CIDR Blocks for " + g + ":\n\tNone found.\n");
  // The ID "refused" is absent, so the rejected call stored nothing. The others are numbered from
  // 1 in the order they were made.
  EXPECT_EQ(Ok({"passphrases", g}), "Passphrase IDs for " + g + ":\n\t[1]: from-variable\n\t[2]: flag-wins\n");
}

// The profile's three tokens kept in files next to the configuration, named
// relative to it, as a secret mount leaves them (one line each).
TEST_F(QuorctlTest, ProfileTokensFromFiles) {
  // Two files end in a newline and the manufacturer's does not. A line end must not become part of
  // the token, and its absence must do no harm.
  home_.Write("secrets/admin", kTokens.admin + "\n");
  home_.Write("secrets/superadmin", kTokens.superadmin + "\n");
  home_.Write("secrets/manufacturer", kTokens.manufacturer);
  // The profile gives file names in place of the three tokens, so the commands below depend on
  // those files being read.
  home_.Write(".quorctl.yaml", "development:\n  dsn: " + server_->url() +
                                   "\n  admintoken_file: secrets/admin\n  superadmintoken_file: secrets/superadmin\n"
                                   "  mfrtoken_file: secrets/manufacturer\n  cafile: " + server_->ca_file() + "\n");
  const std::string g = NewGuid();
  Register(g);
  // The heading is 19 characters long with its newline; the details after it are not compared.
  EXPECT_EQ(Ok({"lookup", g}).substr(0, 19), "Appliance Details:\n");
  EXPECT_EQ(Ok({"passphrases", g}), "Passphrase IDs for " + g + ":\n\tNo passphrases found.\n");
  EXPECT_EQ(Ok({"deregister", g}), "The appliance was successfully deregistered.\n");
}

TEST_F(QuorctlTest, AuditLogPagesAndDates) {
  const std::string g = NewGuid();
  Register(g);
  for (int i = 0; i < 59; ++i) Call("GET", Path(g), kTokens.admin);  // 60 entries with the registration
  const std::string prompt = "Press enter to review the next set of results or enter 'Q' to quit.\n";

  // The 60 entries make three pages with a prompt between each two, so two empty lines are fed in
  // to reach the end.
  const std::string all = Ok({"auditlog", g}, "\n\n");
  EXPECT_EQ(Count(all, "Audit log entries:"), 3);
  EXPECT_EQ(Count(all, prompt), 2);
  EXPECT_EQ(Count(all, "appliance.lookup"), 59);

  const std::string quit = Ok({"auditlog", g}, "Q\n");
  EXPECT_EQ(Count(quit, "Audit log entries:"), 1);
  EXPECT_EQ(Count(quit, "appliance.lookup"), 24);

  // Input that ends at the prompt is an error with exit code 255, unlike a typed Q, which ends the
  // listing normally.
  const auto ended = Run({"auditlog", g});  // no answer to the prompt
  EXPECT_EQ(ended.exit_code, 255);
  EXPECT_NE(ended.out.find("Unable to read user input, aborting!"), std::string::npos) << ended.out;

  // The first ten characters of the formatted time are the date, YYYY-MM-DD. No entry can be that
  // new, yet the heading is still printed once, with no prompt after it.
  const std::string tomorrow =
      sandbox::FormatTime(sandbox::Clock::now() + std::chrono::hours(24)).substr(0, 10);
  const std::string upcoming = Ok({"auditlog", "--start", tomorrow, g});
  EXPECT_EQ(Count(upcoming, "Audit log entries:"), 1);
  EXPECT_EQ(Count(upcoming, "appliance."), 0);
  EXPECT_EQ(Count(upcoming, prompt), 0);

  // Aging moves the 60 entries two days back, so the lookup that follows is the one entry dated
  // today.
  Age(g, 48);
  Call("GET", Path(g), kTokens.admin);
  const std::string today = sandbox::FormatTime(sandbox::Clock::now()).substr(0, 10);
  // The same date as start and end must select that whole day, not an empty span.
  const std::string recent = Ok({"auditlog", "--start", today, "--end", today, g});
  EXPECT_EQ(Count(recent, "appliance."), 1) << recent;

  const auto bad = Run({"auditlog", "--start", "31/12/2024", g});
  EXPECT_EQ(bad.exit_code, 255);
  const std::string block = "\nError:\n\tStatus: 400\n\tTitle: Bad Request\n\tDetail: start must be a date written "
                            "YYYY-MM-DD, received '31/12/2024'.\n";
  // Skips the first line of the output, then compares as many characters as the block has; what
  // follows it is left unchecked.
  EXPECT_EQ(bad.out.substr(bad.out.find('\n') + 1, block.size()), block);
}

}  // namespace
}  // namespace sandboxtest
