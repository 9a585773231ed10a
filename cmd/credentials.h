// A profile's credential helper: a program the operator names with
// `credential_helper` that hands the tool the tokens the profile leaves out,
// so they need not sit in any file. It is run without a shell, from the file
// that was checked, at most once a process for what a command needs, again
// when its answer is about to expire or the service rejected a token it
// gave. Its tokens are secrets like any other: no text made here holds one,
// nor anything the helper printed.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cmd/app.h"
#include "quorsvc/client.h"
#include "support/error.h"
#include "support/helper_process.h"

namespace cmd {

inline constexpr const char* kCredentialHelperKey = "credential_helper";
inline constexpr const char* kCredentialHelperTimeoutKey = "credential_helper_timeout";
inline constexpr std::chrono::seconds kDefaultHelperTimeout{10};
inline constexpr std::chrono::seconds kMaxHelperTimeout{3600};
inline constexpr std::size_t kMaxHelperOutput = 64 * 1024;
// An answer is asked for again this long before it expires.
inline constexpr std::chrono::seconds kExpiryMargin{60};

using WallClock = std::function<std::chrono::system_clock::time_point()>;

struct HelperSettings {
  std::string path;         // as the profile names it, ~/ expanded, made absolute
  std::string config_file;  // the file that names it
  std::chrono::seconds timeout = kDefaultHelperTimeout;
};

// The profile's helper keys, read at load: nullopt when it names none. A
// relative path is taken from the configuration file's folder; "~/" is HOME.
support::Result<std::optional<HelperSettings>> ReadHelperSettings(const std::map<std::string, std::string>& profile,
                                                                  const std::string& config_file,
                                                                  const std::optional<std::string>& home);

// An RFC 3339 time ("2027-01-02T10:00:00Z", "...T10:00:00.5+01:00") to the
// second, which holds any year (a nanosecond clock ends in 2262); nullopt
// when it is not one.
std::optional<std::chrono::sys_seconds> ParseRfc3339(const std::string& text);

class CredentialHelper {
 public:
  struct World {
    std::string profile;  // the environment's name
    std::string url;      // the service's
    // The environment the helper gets, the tool's own token variables left out.
    std::vector<std::string> environment;
    WallClock now;
    std::ostream* trace = nullptr;  // says when it ran, never what it said
    // Runs it; tests may count. Null: support::RunHelper.
    std::function<support::HelperResult(const support::HelperRun&)> run;
  };

  CredentialHelper(HelperSettings settings, World world);

  // The token `key` names ("admintoken"): from the last answer while it has
  // more than a minute left, else from a new run.
  support::Result<std::string> Get(const std::string& key);
  // The service rejected `rejected`, the token `key` names: a new run says
  // "rejected", unless another caller's already replaced that token.
  support::Result<std::string> Refresh(const std::string& key, const std::string& rejected);

  // The source a Service asks for `key` before each request.
  std::shared_ptr<quorsvc::TokenSource> Source(const std::string& key);

  // The tokens got so far, for the trace to mask.
  std::vector<std::string> Obtained() const;

 private:
  support::Result<std::string> Run(const std::string& key, bool rejected);  // mu_ held
  std::string Failure(const std::string& key, const std::string& why) const;

  HelperSettings settings_;
  World world_;
  mutable std::mutex mu_;
  std::map<std::string, std::string> tokens_;
  std::optional<std::chrono::sys_seconds> expires_;
};

// The profile's helper in the run's world: the environment's name, the
// service `url`, the context's environment (without the tool's own token
// variable) and clock, and the trace.
std::shared_ptr<CredentialHelper> NewCredentialHelper(const App& app, const std::string& url, HelperSettings settings);

}  // namespace cmd
