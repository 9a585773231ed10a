// The built quorctl against the sandbox: the whole tour, then the failures
// that need a server with state. HOME holds the profile the sandbox writes.
#include <regex>

#include "sandbox/wire.h"
#include "tests/sandbox/quorctl_fixture.h"

namespace sandboxtest {
namespace {

TEST_F(QuorctlTest, TourOfEveryCommand) { Tour(); }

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
  EXPECT_EQ(Ok({"lookupnetworkacl", "--auth-token", other_token, g}),
            "Unable to look up the network ACL for appliance '" + g +
                "'\n\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: The token belongs to another appliance.\n");

  // A reset revokes the token the appliance had.
  Ok({"resetauth", g});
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
  EXPECT_EQ(Ok({"deregister", g}), "\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: Appliance " + g +
                                       " was registered at " + Created(g) +
                                       "; an appliance can only be deregistered within 24 hours of its "
                                       "registration.\n");
}

TEST_F(QuorctlTest, AuditLogPagesAndDates) {
  const std::string g = NewGuid();
  Register(g);
  for (int i = 0; i < 59; ++i) Call("GET", Path(g), kTokens.admin);  // 60 entries with the registration
  const std::string prompt = "Press enter to review the next set of results or enter 'Q' to quit.\n";

  const std::string all = Ok({"auditlog", g}, "\n\n");
  EXPECT_EQ(Count(all, "Audit log entries:"), 3);
  EXPECT_EQ(Count(all, prompt), 2);
  EXPECT_EQ(Count(all, "appliance.lookup"), 59);

  const std::string quit = Ok({"auditlog", g}, "Q\n");
  EXPECT_EQ(Count(quit, "Audit log entries:"), 1);
  EXPECT_EQ(Count(quit, "appliance.lookup"), 24);

  const auto ended = Run({"auditlog", g});  // no answer to the prompt
  EXPECT_EQ(ended.exit_code, 255);
  EXPECT_NE(ended.out.find("Unable to read user input, aborting!"), std::string::npos) << ended.out;

  const std::string tomorrow =
      sandbox::FormatTime(sandbox::Clock::now() + std::chrono::hours(24)).substr(0, 10);
  const std::string upcoming = Ok({"auditlog", "--start", tomorrow, g});
  EXPECT_EQ(Count(upcoming, "Audit log entries:"), 1);
  EXPECT_EQ(Count(upcoming, "appliance."), 0);
  EXPECT_EQ(Count(upcoming, prompt), 0);

  Age(g, 48);
  Call("GET", Path(g), kTokens.admin);
  const std::string today = sandbox::FormatTime(sandbox::Clock::now()).substr(0, 10);
  const std::string recent = Ok({"auditlog", "--start", today, "--end", today, g});
  EXPECT_EQ(Count(recent, "appliance."), 1) << recent;

  const auto bad = Run({"auditlog", "--start", "31/12/2024", g});
  EXPECT_EQ(bad.exit_code, 255);
  const std::string block = "\nError:\n\tStatus: 400\n\tTitle: Bad Request\n\tDetail: start must be a date written "
                            "YYYY-MM-DD, received '31/12/2024'.\n";
  EXPECT_EQ(bad.out.substr(bad.out.find('\n') + 1, block.size()), block);
}

}  // namespace
}  // namespace sandboxtest
