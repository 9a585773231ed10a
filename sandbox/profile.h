// The quorctl configuration that points at a running sandbox.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/files.h"
#include "sandbox/store.h"
#include "support/error.h"
#include "support/trust.h"

namespace sandbox {

// One profile of a YAML configuration: `name` with `dsn` and the three tokens.
// The values are written unquoted, so none may hold what YAML reads otherwise.
std::string ProfileEntry(std::string_view name, const std::string& dsn, const Tokens& tokens);

// What the profile trusts and shows, besides its URL and tokens; empty
// members are left out of it.
// The profile's trust keys that are set, written as support::kTrustKeys names them.
using ProfileTrust = support::TrustKeys;

// A YAML configuration whose "development" profile has the sandbox's URL as
// "dsn", its three tokens, and the keys of `trust` that are set.
std::string ProfileYaml(const std::string& url, const Tokens& tokens, const ProfileTrust& trust = {});

// Writes ProfileYaml to `path` with mode 0600; an existing file is refused
// unless `existing` says to replace it.
support::Error WriteProfile(const std::string& path, const std::string& url, const Tokens& tokens,
                            Existing existing, const ProfileTrust& trust = {});

// The client certificate and key written beside the profile at `path`:
// PATH.client.pem and PATH.client-key.pem, both mode 0600.
support::Result<ProfileTrust> WriteClientPair(const std::string& path, const std::string& cert_pem,
                                              const std::string& key_pem, Existing existing);

}  // namespace sandbox
