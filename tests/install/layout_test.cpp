// The install rules: which component holds which file, with which mode.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/install/installed.h"

namespace {

using Files = std::map<std::string, unsigned>;

// Paths are relative to DESTDIR and modes are octal permission bits. The maps are compared whole,
// so an unlisted file fails the test just as a missing one or a wrong mode does.
const Files kTool = {
    {"usr/bin/quorctl", 0755},
    {"usr/lib/quorctl/quorctl-complete", 0755},
    {"usr/lib/quorctl/quorctl-credential-pass", 0755},
    {"usr/share/bash-completion/completions/quorctl", 0644},
    {"usr/share/doc/quorctl/copyright", 0644},
    {"usr/share/fish/vendor_completions.d/quorctl.fish", 0644},
    {"usr/share/man/man1/quorctl.1", 0644},
    {"usr/share/zsh/vendor-completions/_quorctl", 0644},
};
const Files kSandbox = {
    {"usr/bin/quorctl-sandbox", 0755},
    {"usr/share/man/man1/quorctl-sandbox.1", 0644},
};

TEST(InstallLayout, EachComponentHoldsItsFilesWithTheirModes) {
  Files both = kTool;
  // The lists share no path, so insert, which skips keys already present, adds both entries: 8 + 2
  // = 10 files.
  both.insert(kSandbox.begin(), kSandbox.end());
  struct Case {
    std::string component;
    Files files;
  } cases[] = {{"", both}, {"quorctl", kTool}, {"sandbox", kSandbox}};
  for (const auto& c : cases) {
    SCOPED_TRACE("component " + c.component);
    // A new tree for each turn keeps one component's files out of the next comparison.
    installtest::Installed tree(c.component);
    EXPECT_EQ(tree.Files(), c.files);
  }
}

}  // namespace
