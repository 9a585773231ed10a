#include "sandbox/profile.h"

namespace sandbox {
namespace {

// A double-quoted YAML scalar: a path may hold what a plain one may not.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string ProfileYaml(const std::string& url, const Tokens& tokens, const ProfileTrust& trust) {
  // Tokens are hexadecimal and the URL holds nothing YAML would read otherwise, so no quoting.
  std::string yaml = "# Written by quorctl-sandbox; valid while the sandbox at " + url + " runs.\n"
                     "development:\n"
                     "  dsn: " + url + "\n"
                     "  admintoken: " + tokens.admin + "\n"
                     "  superadmintoken: " + tokens.superadmin + "\n"
                     "  mfrtoken: " + tokens.manufacturer + "\n";
  if (!trust.cafile.empty()) yaml += "  cafile: " + Quoted(trust.cafile) + "\n";
  if (!trust.clientcert.empty()) yaml += "  clientcert: " + Quoted(trust.clientcert) + "\n";
  if (!trust.clientkey.empty()) yaml += "  clientkey: " + Quoted(trust.clientkey) + "\n";
  return yaml;
}

support::Error WriteProfile(const std::string& path, const std::string& url, const Tokens& tokens,
                            Existing existing, const ProfileTrust& trust) {
  return WriteFile(path, ProfileYaml(url, tokens, trust), 0600, existing);
}

support::Result<ProfileTrust> WriteClientPair(const std::string& path, const std::string& cert_pem,
                                              const std::string& key_pem, Existing existing) {
  ProfileTrust pair{.cafile = "", .clientcert = path + ".client.pem", .clientkey = path + ".client-key.pem"};
  if (auto err = WriteFile(pair.clientcert, cert_pem, 0600, existing)) return err;
  if (auto err = WriteFile(pair.clientkey, key_pem, 0600, existing)) return err;
  return pair;
}

}  // namespace sandbox
