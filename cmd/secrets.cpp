#include "cmd/secrets.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cmd/configuration.h"
#include "cmd/credentials.h"
#include "quorsvc/client.h"
#include "support/config.h"

namespace cmd {
namespace {

// One profile token: its two keys, the Settings members that receive its text or its path, and the
// failure text when neither key is present.
struct TokenKey {
  ProfileToken which;
  const char* key;
  const char* file_key;
  std::string Settings::*value;
  std::optional<std::string> Settings::*file;
  const char* missing;
};

// The order of the rows decides which problem is reported first: with both admintoken and mfrtoken
// missing, the user sees the admin message.
constexpr TokenKey kTokenKeys[] = {
    {ProfileToken::kAdmin, "admintoken", "admintoken_file", &Settings::adminToken, &Settings::adminTokenFile,
     "Unable to parse adminToken from configuration file."},
    {ProfileToken::kSuperAdmin, "superadmintoken", "superadmintoken_file", &Settings::superAdminToken,
     &Settings::superAdminTokenFile, "Unable to parse superAdminToken from configuration file."},
    {ProfileToken::kManufacturer, "mfrtoken", "mfrtoken_file", &Settings::mfrToken, &Settings::mfrTokenFile,
     "Unable to parse mfrToken from configuration file."},
};

const TokenKey& KeyOf(ProfileToken which) {
  for (const TokenKey& t : kTokenKeys) {
    if (t.which == which) return t;
  }
  // Each ProfileToken value has a row above, so this line only gives the function a result on
  // every path.
  return kTokenKeys[0];
}


}  // namespace

support::Error LoadTokens(Settings& s, const std::map<std::string, std::string>& profile,
                          const std::string& config_file, bool helper) {
  s.helperTokens.clear();
  for (const TokenKey& t : kTokenKeys) {
    const auto value = profile.find(t.key);
    const auto file = profile.find(t.file_key);
    if (value != profile.end() && file != profile.end()) {
      return support::NewError(std::string("The profile gives both ") + t.key + " and " + t.file_key +
                               "; keep one of them.");
    }
    if (value != profile.end()) {
      s.*t.value = value->second;
    } else if (file != profile.end()) {
      s.*t.file = FromConfigFolder(file->second, config_file);
    } else if (helper) {
      s.helperTokens.push_back(t.key);
    } else {
      return support::NewError(t.missing);
    }
  }
  return nullptr;
}

static bool LeftToHelper(const Settings& s, const TokenKey& t) {
  return std::find(s.helperTokens.begin(), s.helperTokens.end(), t.key) != s.helperTokens.end();
}

support::Result<std::string> Token(App& app, ProfileToken which) {
  Settings& s = app.settings;
  const TokenKey& t = KeyOf(which);
  if (LeftToHelper(s, t) && app.credentials) return app.credentials->Get(t.key);
  if (const std::optional<std::string>& file = s.*t.file) {
    auto read = ReadTokenFile(t.file_key, *file);
    if (!read.ok()) return read.err;
    s.*t.value = std::move(read.value);
    (s.*t.file).reset();
  }
  return s.*t.value;
}

void LoadTrustKeys(Settings& s, const std::map<std::string, std::string>& profile, const std::string& config_file) {
  s.trust = {};
  for (const support::TrustKeyRow& key : support::kTrustKeys) {
    const auto found = profile.find(std::string(key.name));
    if (found == profile.end()) continue;
    s.trust.*key.member =
        key.kind == support::TrustKind::kPath ? FromConfigFolder(found->second, config_file) : found->second;
  }
}

support::Error ProfileTrust(App& app) {
  if (app.trust_loaded || app.settings.trust.empty()) return nullptr;
  auto loaded = quorsvc::LoadTrust(app.settings.trust, app.ctx.read_file);
  if (!loaded.ok()) return loaded.err;
  app.trust = std::move(loaded.value);
  // Set only after success, so a failed load is tried again on the next call rather than taken as
  // done.
  app.trust_loaded = true;
  return nullptr;
}

std::string OwnToken(const App& app) {
  const std::string& flag = app.settings.authToken;
  // An empty flag counts as not given, so --auth-token "" falls back to the variable.
  return flag.empty() ? Variable(app.ctx, kAuthTokenVariable).value_or("") : flag;
}

// A relative path is meant from where the configuration file lies, not from
// wherever the tool happens to run.
std::string FromConfigFolder(const std::string& path, const std::string& config_file) {
  // An empty path stays empty, so that ReadTokenFile can answer "no file named" instead of trying
  // to read the folder itself.
  if (path.empty() || path.front() == '/') return path;
  const std::filesystem::path folder = std::filesystem::path(config_file).parent_path();
  // With the configuration in "conf/q.yaml", "t.txt" becomes "conf/t.txt"; with plain "q.yaml" the
  // folder is empty and the path stays as written.
  return folder.empty() ? path : (folder / path).string();
}

std::shared_ptr<quorsvc::TokenSource> TokenSourceOf(App& app, ProfileToken which) {
  const TokenKey& t = KeyOf(which);
  if (!LeftToHelper(app.settings, t) || !app.credentials) return nullptr;
  return app.credentials->Source(t.key);
}

std::vector<std::string> TokensToMask(App& app) {
  const Settings& s = app.settings;
  std::vector<std::string> tokens = {s.adminToken, s.superAdminToken, s.mfrToken, s.authToken,
                                     Variable(app.ctx, kAuthTokenVariable).value_or("")};
  if (app.credentials)
    for (std::string& token : app.credentials->Obtained()) tokens.push_back(std::move(token));
  return tokens;
}

support::Result<std::string> ReadTokenFile(const std::string& key, const std::string& path) {
  const std::string failure = "Unable to read " + key + ": ";
  if (path.empty()) return support::NewError(failure + "no file named");
  auto read = support::config::ReadFile(path, kMaxTokenFileBytes);
  if (!read.ok()) return support::NewError(failure + read.err->Error());
  std::string token = std::move(read.value);
  // CRLF is tested first, because dropping only the LF would leave a CR that is refused below. One
  // line end is removed: "abc\n" gives "abc", while "abc\n\n" keeps an LF and fails.
  if (token.ends_with("\r\n")) {
    token.resize(token.size() - 2);
  } else if (token.ends_with('\n')) {
    token.pop_back();
  }
  const char* wrong = nullptr;
  // This comes after the trimming, so a file holding just a line end counts as empty.
  if (token.empty()) {
    wrong = " is empty";
  } else if (token.find('\0') != std::string::npos) {
    wrong = " holds a NUL byte";
  } else if (token.find_first_of("\r\n") != std::string::npos) {
    wrong = " holds a line end inside the token";
  }
  if (wrong) return support::NewError(failure + path + wrong);
  return token;
}

}  // namespace cmd
