// Files the sandbox leaves on disk: its private scratch directory, and files
// that may hold secrets (created private, never through a symbolic link).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"

namespace sandbox {

enum class Existing { kRefuse, kReplace };

// Creates `path` with `mode` and writes `content`. An existing file is an
// error, or, with kReplace, truncated and given `mode`. Anything but a regular
// file (a FIFO, a device) is refused without waiting or writing.
support::Error WriteFile(const std::string& path, std::string_view content, int mode,
                         Existing existing = Existing::kRefuse);

// A fresh mode-0700 directory under $TMPDIR (or /tmp), removed with everything
// in it when the object goes away.
class OwnedDir {
 public:
  static support::Result<std::unique_ptr<OwnedDir>> Create(std::string_view prefix);
  ~OwnedDir();
  OwnedDir(const OwnedDir&) = delete;
  OwnedDir& operator=(const OwnedDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string File(std::string_view name) const;
  // Creates path()/name (WriteFile) and returns its full path.
  support::Result<std::string> Write(std::string_view name, std::string_view content, int mode = 0644) const;

 private:
  explicit OwnedDir(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace sandbox
