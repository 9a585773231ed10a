/*
 * Loads the configuration and prints its map keys as completion words, leaving out names that hold
 * control characters. ExecuteCompletion builds the context, which the command holds by reference
 * and so must not outlive, and turns any error into exit status 255.
 */
#include "cmd/complete.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cmd/configuration.h"
#include "support/config.h"
#include "support/text.h"

namespace cmd {
namespace {


}  // namespace

std::unique_ptr<support::cli::Command> NewCompleteCommand(const Context& ctx) {
  auto c = std::make_unique<support::cli::Command>();
  c->use = "__complete environments";
  c->short_help = "Print the environment names of the configuration, one per line.";
  c->hidden = true;
  c->self_contained = true;
  // Shared with the run callback, because the flag is given only a raw pointer to this string,
  // which has to last after this function returns.
  auto file = std::make_shared<std::string>();
  const auto& config = c->Flags().String(file.get(), "config", "", "config file");
  c->run = [&ctx, &config, file](support::cli::Command&, const std::vector<std::string>& args) -> support::Error {
    if (args != std::vector<std::string>{"environments"}) return support::NewError("expected: environments");
    auto reader = NewConfigReader(ctx, ConfigFile(ctx, config));
    if (support::Error err = reader->Load()) return err;
    for (const std::string& name : reader->MapKeys()) {
      // One name a line, each a word a shell can offer: a name with control
      // characters could not be typed anyway.
      if (std::none_of(name.begin(), name.end(), support::IsControl)) *ctx.out << name << "\n";
    }
    return nullptr;
  };
  return c;
}

int ExecuteCompletion(int argc, char** argv) {
  Context ctx = ProcessContext();
  auto command = NewCompleteCommand(ctx);
  // With argc 0 there is no program name to skip, so the range stays empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool failed = static_cast<bool>(command->Execute(args, *ctx.out, *ctx.err));
  // The buffer behind this stream is never destroyed, so names still held in it are written here.
  ctx.out->flush();
  return failed ? 255 : 0;
}

}  // namespace cmd
