#include "cmd/context.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cmd/confirm.h"

namespace cmd {

Context ProcessContext() {
  Context ctx;
  ctx.in = &std::cin;
  ctx.out = &std::cout;
  ctx.err = &std::cerr;
  ctx.stdin_fd = STDIN_FILENO;
  ctx.stdin_is_terminal = isatty(STDIN_FILENO) == 1;
  ctx.stdout_is_terminal = isatty(STDOUT_FILENO) == 1;
  ctx.stderr_is_terminal = isatty(STDERR_FILENO) == 1;
  ctx.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  ctx.open_terminal = OpenControllingTerminal;
  if (char* cwd = getcwd(nullptr, 0)) {
    ctx.working_dir = cwd;
    std::free(cwd);
  }
  return ctx;
}

}  // namespace cmd
