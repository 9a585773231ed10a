// What `cmake --install` makes of this build: installed into a temporary
// DESTDIR with the prefix /usr, as the package lays it out, under a strict
// umask so that no file's mode depends on the installer's.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace installtest {

class Installed {
 public:
  // One component ("quorctl", "sandbox"), or all of them when empty. The
  // test fails when the install does.
  explicit Installed(const std::string& component = "");

  // The root of the tree: DESTDIR/usr.
  std::string Usr() const { return dest_.path() + "/usr"; }
  // Every file below DESTDIR by relative path ("usr/bin/quorctl"), with its
  // permission bits.
  std::map<std::string, unsigned> Files() const;

 private:
  testsupport::TempDir dest_;
};

// The shells' environment: the installed programs first on PATH, HOME and
// the XDG folders in `home`, and the installed share folder the only data folder.
testsupport::Environment ShellEnvironment(const Installed& tree, const std::string& home);

// The path of a program on PATH; the test fails when there is none.
std::string Program(const std::string& name);

}  // namespace installtest
