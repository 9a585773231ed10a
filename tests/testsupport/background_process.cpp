/*
 * Starts a server program with posix_spawn, waits until that very process listens on a loopback
 * port, and ends it by signal. The constructor leaves either a pid or a start error behind.
 * WaitForPort() and Stop() ask Running(), which reaps an ended child without blocking and sets
 * reaped_, so a pid the kernel may have handed out again is not signalled or waited for. Port
 * ownership is settled through /proc, from port to socket inode to the process whose descriptor
 * links to it.
 */
#include "tests/testsupport/background_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/testsupport/tempdir.h"

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in addr = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// The inode of the socket listening on 127.0.0.1:`port`, 0 when none is.
unsigned long ListenerInode(int port) {
  std::ifstream tcp("/proc/net/tcp");
  char local[64];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::string line;
  std::getline(tcp, line);  // the heading
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (address == local && state == "0A") return inode;  // 0A: LISTEN
  }
  return 0;
}

// The process ids /proc lists.
std::vector<pid_t> Processes() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') pids.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
  }
  closedir(proc);
  return pids;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
  const std::size_t close = text.rfind(')');
  // A process that ended since the listing leaves the text empty; the 0 returned then ends the
  // climb in Holds().
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

bool HoldsItself(pid_t pid, const std::string& socket) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(dir.c_str());
  if (!fds) return false;
  bool found = false;
  while (const dirent* entry = readdir(fds)) {
    char target[128];
    const ssize_t n = readlink((dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    // readlink adds no terminating null, so n sets the length. The "." and ".." entries are not
    // links: readlink fails on them and they are passed over.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == socket) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

// Whether process `pid`, or a process it started, holds the socket of that
// inode: the listener is ours, not another test's server that took the port
// first.
bool Holds(pid_t pid, unsigned long inode) {
  if (inode == 0) return false;
  const std::string socket = "socket:[" + std::to_string(inode) + "]";
  for (const pid_t candidate : Processes()) {
    // Climbs from each process towards init. If 500 started 510 and 510 started 520, candidate 520
    // goes 520, 510, 500 and matches pid 500, and then the descriptors of 520 are searched, not
    // those of 500. The process itself matches at the first step.
    for (pid_t p = candidate; p > 1; p = ParentOf(p)) {
      if (p != pid) continue;
      if (HoldsItself(candidate, socket)) return true;
      break;
    }
  }
  return false;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& args, const Environment& env,
                                     std::string log_file)
    : log_file_(std::move(log_file)) {
  if (args.empty()) throw std::invalid_argument("BackgroundProcess: no program");
  const SpawnArrays arrays(args, env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of descriptor 1. Copying it, instead of opening the log twice, gives
  // both streams one file offset, so they don't overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&pid_, arrays.argv()[0], &actions, nullptr, arrays.argv(), arrays.envp());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and leaves the pid unspecified on failure, so pid_
  // goes back to -1, which Running() and Stop() take as nothing to do.
  if (rc != 0) {
    pid_ = -1;
    start_error_ = "cannot start " + args[0] + ": " + std::strerror(rc) + "\n";
  }
}

BackgroundProcess::~BackgroundProcess() { Stop(); }

bool BackgroundProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  // With WNOHANG the call gives 0 while the child runs and its pid once it has ended. That success
  // comes only once per child, hence the flag.
  if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

bool BackgroundProcess::WaitForPort(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    // Accepting is not enough: between the free port's choice and the bind,
    // a server of another test may have taken it, and this one then fails.
    if (Accepts(port) && Holds(pid_, ListenerInode(port))) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void BackgroundProcess::Stop() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  // At most 100 pauses of 50 ms, about five seconds; the loop ends early as soon as Running() has
  // reaped the child.
  for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
}

std::string BackgroundProcess::Log() const { return start_error_ + ReadFile(log_file_); }

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("FreeLoopbackPort: no socket");
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  // Binding port 0 lets the kernel pick a free port, and getsockname writes the pick back into
  // addr. The port is free again after close, so another process can take it before the caller's
  // program binds it.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("FreeLoopbackPort: cannot bind 127.0.0.1");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace testsupport
