// The state of one run of the tool: its world, the settings written by flags
// and the start-up hook, and the configuration read for it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/context.h"
#include "support/error.h"
#include "support/trust.h"
#include "support/url.h"

namespace support::config {
class Reader;
}
namespace runtime {
struct ProfileTrust;
}
namespace quorsvc {
class TokenSource;
}

namespace cmd {

class CredentialHelper;

// Written by the flags and the start-up hook, before the run hook; only read
// afterwards, but for a token a profile names by its *_file key, which is
// read and filled in the first time a command needs it (cmd/secrets.h).
struct Settings {
  std::string configFile;
  std::string environment;
  support::URL dsnUrl;
  std::string adminToken;
  std::string superAdminToken;
  std::string mfrToken;
  // Set instead of the token when the profile names a file holding it; read
  // (and cleared) when the token is needed (cmd/secrets.h).
  std::optional<std::string> adminTokenFile;
  std::optional<std::string> superAdminTokenFile;
  std::optional<std::string> mfrTokenFile;
  // The profile's cafile, clientcert, clientkey, pin and proxy; files are
  // read when a command needs them (cmd/secrets.h).
  support::TrustKeys trust;
  // The profile's tokens (by key, "admintoken") that it leaves to its
  // credential helper (cmd/credentials.h): got when a command needs one.
  std::vector<std::string> helperTokens;
  std::string authToken;  // --auth-token of genpassphrase and lookupnetworkacl
  std::string output;     // --output: "text" or "json"
};

// The environment variables the tool reads besides HOME, the CA variables and
// the configuration keys.
inline constexpr const char* kOutputVariable = "QUORCTL_OUTPUT";
inline constexpr const char* kConfigVariable = "QUORCTL_CONFIG";
inline constexpr const char* kEnvironmentVariable = "QUORCTL_ENVIRONMENT";
inline constexpr const char* kDebugVariable = "QUORCTL_DEBUG";
// Gives single commands the retry policy of fleet runs.
inline constexpr const char* kRetriesVariable = "QUORCTL_RETRIES";
inline constexpr const char* kAuthTokenVariable = "QUORCTL_AUTH_TOKEN";

struct App {
  explicit App(Context& c);
  ~App();

  Context& ctx;
  Settings settings;
  std::unique_ptr<support::config::Reader> config;
  // A failure found before the profile is loaded (a bad QUORCTL_OUTPUT),
  // reported by the start-up hook.
  support::Error pending;
  // The profile's trust once read and checked: once per run, for every
  // request of it (ProfileTrust in cmd/secrets.h).
  std::shared_ptr<const runtime::ProfileTrust> trust;
  bool trust_loaded = false;
  // The profile's credential helper, when it names one; run only when a
  // command needs one of its tokens.
  std::shared_ptr<CredentialHelper> credentials;
  // Where the command's token comes from when the helper gives it: asked
  // again per request (expiry) and after a rejection. Null otherwise.
  std::shared_ptr<quorsvc::TokenSource> token_source;
  // Set when a JSON-mode command reported a service failure: exit status 1.
  bool service_failed = false;
  // A fleet run's exit status, once it ran (FleetExitStatus).
  std::optional<int> fleet_status;
  // Set when a fleet run has said that standard output failed.
  bool output_failure_reported = false;

  // Standard output carries only JSON.
  bool json() const { return settings.output == "json"; }
  // Where lines for the operator go: standard error in JSON mode.
  std::ostream& notices() const { return json() ? *ctx.err : *ctx.out; }
};

}  // namespace cmd
