/*
 * Builds the profile's YAML and writes it, and the client pair, through WriteFile. With client
 * certificates, WriteClientPair has to run before WriteProfile, since the paths it returns become
 * trust keys in the profile.
 */
#include "sandbox/profile.h"

#include "support/quote.h"

namespace sandbox {

std::string ProfileEntry(std::string_view name, const std::string& dsn, const Tokens& tokens) {
  // The name starts at the margin and its keys two spaces in; ProfileYaml appends trust keys at
  // that same indent, so they join this entry.
  return std::string(name) + ":\n"
         "  dsn: " + dsn + "\n"
         "  admintoken: " + tokens.admin + "\n"
         "  superadmintoken: " + tokens.superadmin + "\n"
         "  mfrtoken: " + tokens.manufacturer + "\n";
}

std::string ProfileYaml(const std::string& url, const Tokens& tokens, const ProfileTrust& trust) {
  // Tokens are hexadecimal and the URL holds nothing YAML would read otherwise, so no quoting.
  std::string yaml = "# Written by quorctl-sandbox; valid while the sandbox at " + url + " runs.\n" +
                     ProfileEntry("development", url, tokens);
  // Values double-quoted: YAML reads the escapes support::Quote writes.
  for (const support::TrustKeyRow& key : support::kTrustKeys) {
    if (const auto& value = trust.*key.member) yaml += "  " + std::string(key.name) + ": " + support::Quote(*value) + "\n";
  }
  return yaml;
}

support::Error WriteProfile(const std::string& path, const std::string& url, const Tokens& tokens,
                            Existing existing, const ProfileTrust& trust) {
  // Readable by the owner alone, because the tokens stand in it as plain text.
  return WriteFile(path, ProfileYaml(url, tokens, trust), 0600, existing);
}

support::Result<ProfileTrust> WriteClientPair(const std::string& path, const std::string& cert_pem,
                                              const std::string& key_pem, Existing existing) {
  ProfileTrust pair;
  // The suffix follows the whole name: q.yaml gives q.yaml.client.pem.
  pair.clientcert = path + ".client.pem";
  pair.clientkey = path + ".client-key.pem";
  if (auto err = WriteFile(*pair.clientcert, cert_pem, 0600, existing)) return err;
  // When this write fails, the certificate written just before stays on disk.
  if (auto err = WriteFile(*pair.clientkey, key_pem, 0600, existing)) return err;
  return pair;
}

}  // namespace sandbox
