#include "support/passwd.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <istream>
#include <ostream>
#include <system_error>

namespace support {

namespace {

Error LimitExceeded() {
  return NewError("maximum byte limit (" + std::to_string(kMaxPasswordBytes) + ") exceeded");
}

Error SystemError(const char* op, int error) {
  std::string text = std::generic_category().message(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return NewError(std::string(op) + ": " + text);
}

// What a signal handler needs to put the terminal back. Written only while
// no handler of ours is installed.
int g_fd = -1;
struct termios g_saved {};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreAndReraise(int sig) {
  // Whatever was typed or pasted after the interrupt must not reach the shell.
  ::tcflush(g_fd, TCIFLUSH);
  ::tcsetattr(g_fd, TCSANOW, &g_saved);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);  // delivered with the default action once this handler returns
}

// Puts the terminal into no-echo byte mode for its lifetime, with handlers
// that restore it if the process is stopped by a signal meanwhile.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {}
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  Error Enter() {
    if (::tcgetattr(fd_, &saved_) != 0) return SystemError("tcgetattr", errno);
    g_fd = fd_;
    g_saved = saved_;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction ours {};
      ours.sa_handler = RestoreAndReraise;
      sigemptyset(&ours.sa_mask);
      for (int s : kSignals) sigaddset(&ours.sa_mask, s);  // one restore at a time
      installed_[i] = ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0 &&
                      previous_[i].sa_handler != SIG_IGN &&  // an ignored signal stays ignored
                      ::sigaction(kSignals[i], &ours, nullptr) == 0;
    }
    active_ = true;
    struct termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) return SystemError("tcsetattr", errno);
    return nullptr;
  }

  // Drops input not read yet: the rest of an over-long paste, or what was
  // typed after an interrupt, would otherwise run as a shell command.
  void DiscardPending() {
    if (active_) ::tcflush(fd_, TCIFLUSH);
  }

  ~RawTerminal() {
    if (!active_) return;
    // Terminal first: a signal between the two steps still finds our handler.
    ::tcsetattr(fd_, TCSANOW, &saved_);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }

 private:
  int fd_;
  bool active_ = false;
  struct termios saved_ {};
  struct sigaction previous_[std::size(kSignals)] {};
  bool installed_[std::size(kSignals)] = {};
};

// Drops the last UTF-8 character: its continuation bytes and its lead byte.
void EraseLastCharacter(std::string& line) {
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
  if (!line.empty()) line.pop_back();
}

Result<std::string> ReadTerminal(int fd) {
  std::string line;
  while (true) {
    unsigned char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("read", errno);
    if (n == 0) return line.empty() ? Result<std::string>(EndOfInput()) : Result<std::string>(line);
    switch (c) {
      case '\r':
      case '\n':
        return line;
      case 127:
      case 8:
        EraseLastCharacter(line);
        break;
      case 3:
        return NewError("interrupted");
      case 4:
        if (line.empty()) return EndOfInput();
        break;
      default:
        if (line.size() == kMaxPasswordBytes) return LimitExceeded();
        line += static_cast<char>(c);
    }
  }
}

Result<std::string> ReadStream(std::istream& in) {
  std::string line;
  for (int c; (c = in.get()) != std::istream::traits_type::eof();) {
    if (c == '\n') break;
    if (line.size() > kMaxPasswordBytes) return LimitExceeded();  // room for a final '\r'
    line += static_cast<char>(c);
  }
  if (!in && line.empty()) return EndOfInput();
  if (line.ends_with('\r')) line.pop_back();
  if (line.size() > kMaxPasswordBytes) return LimitExceeded();
  return line;
}

}  // namespace

Result<std::string> ReadPassword(int fd, std::istream& in, std::ostream& out, bool is_terminal) {
  if (!is_terminal) return ReadStream(in);
  Result<std::string> result;
  {
    RawTerminal terminal(fd);
    Error err = terminal.Enter();
    result = err ? Result<std::string>(err) : ReadTerminal(fd);
    if (!result.ok()) terminal.DiscardPending();
  }
  out << "\n" << std::flush;
  return result;
}

}  // namespace support
