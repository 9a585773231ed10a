/*
 * Runs a program named in the profile to fetch tokens and keeps its answers in memory.
 * ReadHelperSettings turns the profile's keys into settings, NewCredentialHelper joins them with
 * the run's environment, and Source hands out adapters whose calls end in Get or Refresh. Those
 * two take the mutex, return a stored token when it still serves, and otherwise call Run, which
 * checks the program's file, starts it, checks its JSON answer and stores the token. The token map
 * and the expiry are shared by the callers and change only after an answer has passed its checks.
 */
#include "cmd/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "cmd/secrets.h"
#include "cmd/skeleton.h"
#include "support/config.h"
#include "support/termsafe.h"
#include "support/text.h"

namespace cmd {
namespace {

using SystemClock = std::chrono::system_clock;

// What makes a file unfit to run, or to name what runs: others may change it.
std::string UnsafeOwnerOrMode(const struct stat& st) {
  // The mask is octal 022: mode 0775 leaves 020 and is refused, 0755 leaves 0 and passes. The text
  // returned finishes a sentence begun by Run, and an empty one means no objection.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by group or others";
  if (support::config::OwnedByAnotherUser(st)) return "is owned by another user";
  return "";
}

std::string Seconds(std::chrono::seconds s) { return std::to_string(s.count()) + " s"; }

// Reads exactly n digits from `at`. `ok` is cleared on failure and never set, so a caller can make
// several calls and test it once; until then the values may be meaningless.
int Digits(const std::string& t, std::size_t at, std::size_t n, bool& ok) {
  int value = 0;
  if (at + n > t.size()) {
    ok = false;
    return 0;
  }
  for (std::size_t i = at; i < at + n; ++i) {
    if (!support::IsDigit(t[i])) ok = false;
    value = value * 10 + (t[i] - '0');
  }
  return value;
}

// Ties one key to the helper, so that a client which knows only TokenSource gets its token from
// the shared store. It holds a plain reference: the helper must outlive it.
class HelperTokenSource : public quorsvc::TokenSource {
 public:
  HelperTokenSource(CredentialHelper& helper, std::string key) : helper_(helper), key_(std::move(key)) {}
  support::Result<std::string> Current() override { return helper_.Get(key_); }
  support::Result<std::string> Rejected(const std::string& rejected) override {
    return helper_.Refresh(key_, rejected);
  }

 private:
  CredentialHelper& helper_;
  std::string key_;
};

}  // namespace

support::Result<std::optional<HelperSettings>> ReadHelperSettings(const std::map<std::string, std::string>& profile,
                                                                  const std::string& config_file,
                                                                  const std::optional<std::string>& home) {
  const auto named = profile.find(kCredentialHelperKey);
  const auto timeout = profile.find(kCredentialHelperTimeoutKey);
  if (named == profile.end()) {
    // A time limit without a helper is an error rather than ignored, while a profile with neither
    // key gives an empty optional.
    if (timeout != profile.end())
      return support::NewError(std::string(kCredentialHelperTimeoutKey) + " is set, but no " + kCredentialHelperKey);
    return std::optional<HelperSettings>();
  }
  HelperSettings s;
  s.config_file = config_file;
  std::string path = named->second;
  // substr(1) drops the tilde but keeps the slash: with home /home/op, "~/bin/h" becomes
  // "/home/op/bin/h".
  if (path.starts_with("~/") && home && !home->empty()) path = *home + path.substr(1);
  // A bare name stays bare: it is refused when the helper is needed, never
  // looked up in PATH.
  if (path.find('/') != std::string::npos && path.front() != '/') {
    // absolute() covers a configuration file that was itself named by a relative path.
    // lexically_normal() folds ".." by text alone and does not follow symbolic links.
    path = std::filesystem::absolute(FromConfigFolder(path, config_file)).lexically_normal().string();
  }
  s.path = path;
  if (timeout != profile.end()) {
    const auto seconds = support::ParseBoundedDecimal(timeout->second, 1, kMaxHelperTimeout.count());
    if (!seconds)
      return support::NewError(std::string(kCredentialHelperTimeoutKey) + " must be a whole number of seconds from 1 to " +
                               std::to_string(kMaxHelperTimeout.count()) + ", not " +
                               support::TerminalSafeLine(timeout->second));
    s.timeout = std::chrono::seconds(*seconds);
  }
  return std::optional<HelperSettings>(std::move(s));
}

std::optional<std::chrono::sys_seconds> ParseRfc3339(const std::string& t) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
  bool ok = t.size() >= 20 && t[4] == '-' && t[7] == '-' && (t[10] == 'T' || t[10] == 't') && t[13] == ':' &&
            t[16] == ':';
  // The length test comes first in the chain, so no index runs past the end. The shortest form is
  // 19 characters of date and time plus "Z", hence 20.
  if (!ok) return std::nullopt;
  std::tm tm{};
  tm.tm_year = Digits(t, 0, 4, ok) - 1900;
  tm.tm_mon = Digits(t, 5, 2, ok) - 1;
  tm.tm_mday = Digits(t, 8, 2, ok);
  tm.tm_hour = Digits(t, 11, 2, ok);
  tm.tm_min = Digits(t, 14, 2, ok);
  tm.tm_sec = Digits(t, 17, 2, ok);
  // One test of `ok` covers the six reads above. Second 60 is let through for a leap second, and
  // timegm carries it into the next minute.
  if (!ok || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 60)
    return std::nullopt;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    ++at;
    // A fraction needs at least one digit and is then dropped, so 10:00:00.9 counts as 10:00:00.
    const std::size_t digits = at;
    while (at < t.size() && support::IsDigit(t[at])) ++at;
    if (at == digits) return std::nullopt;
  }
  long offset = 0;
  // The zone must end the text: here one letter, below exactly six characters, so anything
  // trailing is refused.
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z') && at + 1 == t.size()) {
    offset = 0;
  } else if (at + 6 == t.size() && (t[at] == '+' || t[at] == '-') && t[at + 3] == ':') {
    const int hours = Digits(t, at + 1, 2, ok);
    const int minutes = Digits(t, at + 4, 2, ok);
    if (!ok || hours > 23 || minutes > 59) return std::nullopt;
    offset = (t[at] == '+' ? 1 : -1) * (hours * 3600L + minutes * 60L);
  } else {
    return std::nullopt;
  }
  const time_t utc = timegm(&tm);  // fields checked above: no failure to tell
  // A local time is ahead of UTC by its offset, so the offset is taken away: 10:00:00+01:00 is
  // read as 10:00:00 UTC, less 3600 s, giving 09:00:00 UTC.
  return std::chrono::sys_seconds(std::chrono::seconds(static_cast<long long>(utc) - offset));
}

CredentialHelper::CredentialHelper(HelperSettings settings, World world)
    : settings_(std::move(settings)), world_(std::move(world)) {
  // Calling an empty std::function throws, so both gaps are filled here; NewCredentialHelper
  // counts on this, as it leaves `run` unset.
  if (!world_.now) world_.now = [] { return SystemClock::now(); };
  if (!world_.run) world_.run = support::RunHelper;
}

std::shared_ptr<quorsvc::TokenSource> CredentialHelper::Source(const std::string& key) {
  return std::make_shared<HelperTokenSource>(*this, key);
}

// Gives copies, so the caller needs no lock to use them. A call made while the helper runs waits
// until that run ends.
std::vector<std::string> CredentialHelper::Obtained() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  for (const auto& [key, token] : tokens_) out.push_back(token);
  return out;
}

support::Result<std::string> CredentialHelper::Get(const std::string& key) {
  // One caller runs the helper; the others wait for its answer and use it.
  std::lock_guard<std::mutex> lock(mu_);
  // The clock is floored to whole seconds. For an answer expiring at 10:00:00, a call at
  // 09:59:00.7 sees 60 s left and reuses the token; one at 09:59:01 sees 59 and runs the helper.
  // Without an expiry the stored token is reused until it is rejected.
  const auto found = tokens_.find(key);
  if (found != tokens_.end() &&
      (!expires_ || *expires_ - std::chrono::floor<std::chrono::seconds>(world_.now()) >= kExpiryMargin))
    return found->second;
  return Run(key, false);
}

support::Result<std::string> CredentialHelper::Refresh(const std::string& key, const std::string& rejected) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto found = tokens_.find(key);
  // When two callers both had token A rejected, the first runs the helper and stores B; the second
  // then finds B, which differs from A, and takes it without another run.
  if (found != tokens_.end() && found->second != rejected) return found->second;
  return Run(key, true);
}

// Shared by the failures in Run so that they name the key and the path alike; callers must not put
// a token or the helper's output in `why`.
std::string CredentialHelper::Failure(const std::string& key, const std::string& why) const {
  return "Unable to get " + key + " from " + kCredentialHelperKey + " " + support::TerminalSafeLine(settings_.path) +
         ": " + why;
}

// The caller holds mu_ for the whole run, up to the time limit, so nothing called from here may
// come back into Get, Refresh or Obtained: the mutex is not recursive. A failure returns before
// the store is touched.
support::Result<std::string> CredentialHelper::Run(const std::string& key, bool rejected) {
  const auto fail = [&](const std::string& why) { return support::NewError(Failure(key, why)); };
  if (settings_.path.find('/') == std::string::npos)
    return fail("a helper is named by its path (absolute, or from the configuration file's folder); it is never looked up in PATH");
  struct stat config {};
  if (stat(settings_.config_file.c_str(), &config) == 0) {
    if (std::string why = UnsafeOwnerOrMode(config); !why.empty())
      return fail("the configuration file " + support::TerminalSafeLine(settings_.config_file) + " that names it " + why);
  }
  // What is checked is what runs: the descriptor opened here.
  const int fd = open(settings_.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  // An execute bit for any class is enough here; it does not prove that this user may run the
  // file.
  if (!(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return fail("it is not executable");
  if (std::string why = UnsafeOwnerOrMode(st); !why.empty()) return fail("it " + why);

  nlohmann::ordered_json input = {{"version", 1}, {"profile", world_.profile}, {"url", world_.url}, {"tokens", {key}}};
  if (rejected) input["reason"] = "rejected";
  support::HelperRun run;
  run.fd = fd;
  run.argv = {settings_.path, "get"};
  run.env = world_.environment;
  run.input = input.dump() + "\n";
  run.timeout = settings_.timeout;
  run.max_output = kMaxHelperOutput;
  const support::HelperResult done = world_.run(run);

  using Outcome = support::HelperResult::Outcome;
  switch (done.outcome) {
    case Outcome::kTimedOut: return fail("it ran past its time limit of " + Seconds(settings_.timeout) + " and was killed");
    // The size in this text is written out by hand and has to follow kMaxHelperOutput.
    case Outcome::kTooLarge: return fail("it printed more than 64 KiB");
    case Outcome::kCannotRun: return fail("it cannot be run: " + done.why);
    case Outcome::kSignalled: return fail("it was ended by signal " + std::to_string(done.status));
    case Outcome::kExited:
      if (done.status != 0) return fail("it exited with status " + std::to_string(done.status));
      break;
  }
  // With exceptions turned off, malformed output comes back as a discarded value, which the next
  // line tests.
  const Json answer = Json::parse(done.output, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return fail("it printed what is not one JSON object");
  const auto version = answer.find("version");
  // The type is tested before the value is read, so "1" as a string and 1.0 are refused as well.
  if (version == answer.end() || !version->is_number_integer() || version->get<long long>() != 1)
    return fail("its answer is not of version 1");
  const auto tokens = answer.find("tokens");
  if (tokens == answer.end() || !tokens->is_object()) return fail("its answer holds no \"tokens\" object");
  const auto token = tokens->find(key);
  if (token == tokens->end() || !token->is_string()) return fail("its answer gives no " + key);
  const std::string value = token->get<std::string>();
  if (value.empty()) return fail("its answer gives an empty " + key);
  if (std::any_of(value.begin(), value.end(), support::IsControl)) return fail("its answer gives a " + key + " holding a control byte");
  std::optional<std::chrono::sys_seconds> expires;
  std::string expires_text;
  // Leaving "expires" out means no expiry, but a null or any other non-string is an error, because
  // `expires` then stays empty.
  if (const auto e = answer.find("expires"); e != answer.end()) {
    if (e->is_string()) expires = ParseRfc3339(e->get<std::string>());
    if (!expires) return fail("its \"expires\" is not an RFC 3339 time");
    expires_text = e->get<std::string>();
  }
  tokens_[key] = value;
  expires_ = expires;
  if (world_.trace) {
    *world_.trace << "* credential helper " << support::TerminalSafeLine(settings_.path) << " ran for " << key
                  << (rejected ? " (the service rejected the last one)" : "")
                  << (expires ? "; its answer expires " + support::TerminalSafeLine(expires_text) : "; no expiry")
                  << "\n"
                  << std::flush;
  }
  return value;
}

std::shared_ptr<CredentialHelper> NewCredentialHelper(const App& app, const std::string& url, HelperSettings settings) {
  CredentialHelper::World world;
  world.profile = app.settings.environment;
  world.url = url;
  if (app.ctx.environment) {
    world.environment = app.ctx.environment();
  } else {
    for (char** e = environ; *e; ++e) world.environment.emplace_back(*e);
  }
  // A helper is handed only what it is asked for.
  const std::string own = std::string(kAuthTokenVariable) + "=";
  std::erase_if(world.environment, [&own](const std::string& entry) { return entry.starts_with(own); });
  world.now = app.ctx.now;
  world.trace = TraceStream(app);
  return std::make_shared<CredentialHelper>(std::move(settings), std::move(world));
}

}  // namespace cmd
