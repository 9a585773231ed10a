/*
 * Fills a Context from the real process and counts its SIGINT and SIGTERM while a run listens. The
 * handler can reach only a global, so every SignalInterrupts shares g_signals, and Listen starts
 * it again from zero.
 */
#include "cmd/context.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "cmd/confirm.h"

namespace cmd {

namespace {

// The one count a signal handler can reach.
std::atomic<int> g_signals{0};

extern "C" void OnSignal(int) { g_signals.fetch_add(1); }

// SIGINT and SIGTERM counted while a run listens, then handled as before.
class SignalInterrupts final : public Interrupts {
 public:
  // Needs an Unlisten before the next Listen: a second call in a row would save OnSignal as the
  // old handler, and Unlisten could no longer bring back the former handling.
  void Listen() override {
    g_signals.store(0);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  void Unlisten() override {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  int Count() const override { return g_signals.load(); }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

}  // namespace

Context ProcessContext() {
  Context ctx;
  ctx.in = &std::cin;
  ctx.out = &std::cout;
  ctx.err = &std::cerr;
  ctx.stdin_fd = STDIN_FILENO;
  ctx.interrupts = std::make_shared<SignalInterrupts>();
  ctx.stdin_is_terminal = isatty(STDIN_FILENO) == 1;
  ctx.stdout_is_terminal = isatty(STDOUT_FILENO) == 1;
  ctx.stderr_is_terminal = isatty(STDERR_FILENO) == 1;
  ctx.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  ctx.open_terminal = OpenControllingTerminal;
  // With a null buffer getcwd allocates the result, hence the free. On failure working_dir stays
  // empty, which NewConfigReader takes as ".".
  if (char* cwd = getcwd(nullptr, 0)) {
    ctx.working_dir = cwd;
    std::free(cwd);
  }
  return ctx;
}

}  // namespace cmd
