#include "cmd/commands.h"

namespace cmd {

namespace {
// The version is the CMake project's, so the build has one place for it.
constexpr const char* kVersion = QUORCTL_VERSION;
constexpr const char* kBuild = "df999";
}  // namespace

std::unique_ptr<Command> NewVersionCommand(App& app) {
  auto c = NewCommand({
      .use = "version",
      .short_help = "Display the tools version and build number.",
      .long_help = "Displays the version and build number for the tool.",
      .example = "",
  });
  c->run = [&app](Command&, const std::vector<std::string>&) -> support::Error {
    if (app.json()) {
      *app.ctx.out << DumpJson({{"version", kVersion}, {"build", kBuild}}) << "\n";
    } else {
      *app.ctx.out << "Version: " << kVersion << " (build: " << kBuild << ")\n";
    }
    return nullptr;
  };
  return c;
}

}  // namespace cmd
