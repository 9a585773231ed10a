/*
 * Installs the build into a temporary folder and gives tests what they need to inspect or run the
 * result. The constructor fills dest_, which Files() walks and ShellEnvironment() puts first on
 * PATH through Usr(). Program() searches the unmodified base PATH instead. Failures are recorded
 * without stopping the test, so callers carry on after one.
 */
#include "tests/install/installed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace installtest {

Installed::Installed(const std::string& component) {
  // The second "sh" becomes $0, so "$@" starts at the CMake command. The umask must be set before
  // exec, which hands it on to the install.
  std::vector<std::string> args = {Program("sh"), "-c", "umask 077 && exec \"$@\"", "sh", testsupport::CMakeCommand(),
                                   "--install", testsupport::BuildDir(), "--prefix", "/usr"};
  if (!component.empty()) {
    args.push_back("--component");
    args.push_back(component);
  }
  auto env = testsupport::BaseEnvironment();
  env["DESTDIR"] = dest_.path();
  const auto r = testsupport::RunProcess(args, env);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

std::map<std::string, unsigned> Installed::Files() const {
  std::map<std::string, unsigned> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dest_.path())) {
    struct stat st {};
    // lstat describes a symbolic link itself, not its target.
    if (lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    // The mask drops the file type bits: 0100644 becomes 0644.
    out[entry.path().lexically_relative(dest_.path()).string()] = st.st_mode & 07777;
  }
  return out;
}

testsupport::Environment ShellEnvironment(const Installed& tree, const std::string& home) {
  auto env = testsupport::BaseEnvironment();
  env["PATH"] = tree.Usr() + "/bin:" + env["PATH"];
  env["HOME"] = home;
  env["XDG_CONFIG_HOME"] = home + "/.config";
  env["XDG_DATA_HOME"] = home + "/.local/share";
  env["XDG_DATA_DIRS"] = tree.Usr() + "/share";
  return env;
}

std::string Program(const std::string& name) {
  // The added colon ends the last entry too: "/usr/bin:/bin:" yields two candidates.
  std::string path = testsupport::BaseEnvironment()["PATH"] + ":";
  for (std::size_t start = 0, end; (end = path.find(':', start)) != std::string::npos; start = end + 1) {
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  ADD_FAILURE() << name << " is not installed (scripts/test installs it)";
  return name;
}

}  // namespace installtest
