/*
 * Keeps the failed lines of a run in a file that can be fed back to it. Open checks and opens the
 * file without changing its content, Start empties it, and Add writes one line at a time straight
 * to the descriptor, which the object owns until its destructor closes it. Start must come before
 * the first Add, or it would cut away lines already written.
 */
#include "cmd/fleet/failed_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/quote.h"

namespace cmd {

namespace {

support::Error Refused(const std::string& path, const std::string& why) {
  return support::NewError("cannot write --failed file " + support::Quote(path) + ": " + why);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

support::Result<std::unique_ptr<FailedLines>> FailedLines::Open(const Context& ctx, const std::string& path,
                                                                const std::string& from, int list_fd) {
  const std::string target = InWorkingDir(ctx, path);
  // Comparing names catches the plain case before open can create anything; links are left to the
  // inode check below.
  if (from != "-" && InWorkingDir(ctx, from) == target) return Refused(path, "it is the --from file");
  // The list as the run reads it: its descriptor, not its path again.
  struct stat list {};
  const bool list_known = list_fd >= 0 && fstat(list_fd, &list) == 0 && S_ISREG(list.st_mode);
  // There is no O_TRUNC here: if the path turns out to be the list, its lines must survive the
  // refusal.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Refused(path, std::strerror(errno));
  // Judged on what was opened, so no other file can take the path between.
  struct stat opened {};
  if (list_known && fstat(fd, &opened) == 0 && SameFile(opened, list)) {
    close(fd);
    return Refused(path, from == "-" ? "it is the file on standard input" : "it is the --from file");
  }
  return std::unique_ptr<FailedLines>(new FailedLines(fd, path));
}

FailedLines::~FailedLines() { close(fd_); }

support::Error FailedLines::Start() {
  // A terminal or a pipe named as FILE has nothing to empty.
  struct stat st {};
  if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd_, 0) != 0) return Refused(shown_, std::strerror(errno));
  return nullptr;
}

void FailedLines::Add(std::string_view line) {
  if (failure_) return;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  // A write may take only part of the text, so the loop goes on with the rest.
  while (!rest.empty()) {
    const ssize_t n = write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO is reported for it.
      failure_ = support::NewError("writing --failed file " + support::Quote(shown_) + ": " +
                                   std::strerror(n < 0 ? errno : EIO));
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace cmd
