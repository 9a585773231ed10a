#include "sandbox/profile.h"

namespace sandbox {

std::string ProfileEntry(std::string_view name, const std::string& dsn, const Tokens& tokens) {
  return std::string(name) + ":\n"
         "  dsn: " + dsn + "\n"
         "  admintoken: " + tokens.admin + "\n"
         "  superadmintoken: " + tokens.superadmin + "\n"
         "  mfrtoken: " + tokens.manufacturer + "\n";
}

std::string ProfileYaml(const std::string& url, const Tokens& tokens) {
  // Tokens are hexadecimal and the URL holds nothing YAML would read otherwise, so no quoting.
  return "# Written by quorctl-sandbox; valid while the sandbox at " + url + " runs.\n" +
         ProfileEntry("development", url, tokens);
}

support::Error WriteProfile(const std::string& path, const std::string& url, const Tokens& tokens,
                            Existing existing) {
  return WriteFile(path, ProfileYaml(url, tokens), 0600, existing);
}

}  // namespace sandbox
