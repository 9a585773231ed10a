#include "sandbox/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sandbox {

namespace {

support::Error Failed(std::string_view doing, const std::string& path, int err) {
  return support::NewError("cannot " + std::string(doing) + " " + path + ": " + std::strerror(err));
}

support::Error NotRegular(const std::string& path) {
  return support::NewError("cannot write " + path + ": not a regular file");
}

}  // namespace

support::Error WriteFile(const std::string& path, std::string_view content, int mode, Existing existing) {
  const int how = existing == Existing::kReplace ? O_TRUNC : O_EXCL;
  // Non-blocking, so that a FIFO cannot stall us in open() (the sandbox has
  // its stop signals blocked by then); anything but a regular file is refused
  // before it is written to or its mode is changed.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | how, mode);
  if (fd < 0) {
    const int saved = errno;
    struct stat st {};
    // A FIFO without a reader gives ENXIO: say what it is instead.
    if (saved == ENXIO && lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotRegular(path);
    return Failed("create", path, saved);
  }
  const auto closing = [fd](support::Error err) {
    close(fd);
    return err;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return closing(Failed("create", path, errno));
  if (!S_ISREG(st.st_mode)) return closing(NotRegular(path));
  if (const int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return closing(Failed("create", path, errno));
  }
  // A replaced file keeps its old mode otherwise.
  if (existing == Existing::kReplace && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    return closing(Failed("set the mode of", path, errno));
  }
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return closing(Failed("write", path, errno));
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) return Failed("write", path, errno);
  return nullptr;
}

support::Result<std::unique_ptr<OwnedDir>> OwnedDir::Create(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + std::string(prefix) + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return Failed("make a directory like", pattern, errno);
  return std::unique_ptr<OwnedDir>(new OwnedDir(pattern));
}

OwnedDir::~OwnedDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string OwnedDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

support::Result<std::string> OwnedDir::Write(std::string_view name, std::string_view content, int mode) const {
  std::string path = File(name);
  if (auto err = WriteFile(path, content, mode)) return err;
  return path;
}

}  // namespace sandbox
