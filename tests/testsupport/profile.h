// The profile the suites run the tool with: "development" with the three
// tokens below, pointed at the server of the test. Written by the sandbox's
// own profile writer, so a test's configuration and the one the sandbox
// writes cannot drift apart.
#pragma once

#include <string>
#include <vector>

#include "sandbox/profile.h"
#include "support/quote.h"

namespace testsupport {

inline const sandbox::Tokens kTestTokens{"admin-secret", "superadmin-secret", "mfr-secret"};

// kTestTokens as a list, for the checks that no token shows.
inline std::vector<std::string> TestSecrets() {
  return {kTestTokens.admin, kTestTokens.superadmin, kTestTokens.manufacturer};
}

// A configuration whose "development" profile has `dsn` and kTestTokens, and
// trusts the CA in `ca_file` when given (the test server's own).
inline std::string TestProfile(const std::string& dsn, const std::string& ca_file = "") {
  std::string yaml = sandbox::ProfileEntry("development", dsn, kTestTokens);
  if (!ca_file.empty()) yaml += "  cafile: " + support::Quote(ca_file) + "\n";
  return yaml;
}

}  // namespace testsupport
