// Where the tokens come from. Each of the profile's three tokens is given as
// text ("admintoken") or as a file holding it ("admintoken_file"), read when
// a command needs that token; the appliance's own token comes from
// --auth-token or, when the flag is not given, QUORCTL_AUTH_TOKEN. No text
// made here holds a token or a token file's content.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmd/app.h"
#include "support/error.h"

namespace cmd {

// A token file may hold this much, its line end included.
inline constexpr std::size_t kMaxTokenFileBytes = 4096;

enum class ProfileToken { kAdmin, kSuperAdmin, kManufacturer };

// Takes the three tokens, or the files holding them, from the profile (keys
// lowered). A missing token fails with the profile's usual text; a token
// given both ways is refused. A relative file is taken from the folder of
// `config_file`.
// With `helper`, a token the profile leaves out is the credential helper's
// to give (Settings::helperTokens), not a failure.
support::Error LoadTokens(Settings& settings, const std::map<std::string, std::string>& profile,
                          const std::string& config_file, bool helper = false);

// The profile's token; a token given as a file is read on first use, one
// left to the credential helper is asked of it.
support::Result<std::string> Token(App& app, ProfileToken which);

// Where the token comes from for each request, when the credential helper
// gives it; null when it is fixed for the run.
std::shared_ptr<quorsvc::TokenSource> TokenSourceOf(App& app, ProfileToken which);

// Takes the profile's trust keys (keys lowered): cafile, clientcert,
// clientkey, pin, proxy; relative files from the folder of `config_file`.
// Nothing is read here.
void LoadTrustKeys(Settings& settings, const std::map<std::string, std::string>& profile,
                   const std::string& config_file);

// Reads and checks the files of the profile's trust keys, the first time a
// command needs them; app.trust holds the result for the rest of the run.
// A failure is the command's: nothing is sent.
support::Error ProfileTrust(App& app);

// `path` from the folder of `config_file` when it is relative: a path in a
// configuration file is meant from where the file lies, not from wherever
// the tool happens to run.
std::string FromConfigFolder(const std::string& path, const std::string& config_file);

// --auth-token when not empty, else QUORCTL_AUTH_TOKEN; empty when neither.
std::string OwnToken(const App& app);

// Every token this run has got so far, for the trace to mask: nothing is
// read and no helper run for it (a token never got is never sent).
std::vector<std::string> TokensToMask(App& app);

// The token a file holds: at most kMaxTokenFileBytes, one trailing line end
// (LF or CRLF) dropped, not empty, no NUL and no other line end. Failure texts
// name `key` and the path, never the content.
support::Result<std::string> ReadTokenFile(const std::string& key, const std::string& path);

}  // namespace cmd
