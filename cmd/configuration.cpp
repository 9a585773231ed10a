/*
 * Settles which configuration file is read and prepares a reader for it, without loading anything.
 * A flag given on the command line wins, then a non-empty kConfigVariable, then the flag's own
 * default.
 */
#include "cmd/configuration.h"

#include "cmd/app.h"
#include "support/cli.h"
#include "support/config.h"

namespace cmd {

std::optional<std::string> Variable(const Context& ctx, const char* name) {
  auto v = ctx.getenv ? ctx.getenv(name) : std::nullopt;
  if (v && v->empty()) v.reset();
  return v;
}

std::string ConfigFile(const Context& ctx, const support::cli::Flag& config) {
  // Even an empty value counts as given: it skips the variable and leads NewConfigReader to the
  // search.
  if (config.changed) return *config.text_target;
  return Variable(ctx, kConfigVariable).value_or(*config.text_target);
}

std::unique_ptr<support::config::Reader> NewConfigReader(const Context& ctx, const std::string& file) {
  auto reader = std::make_unique<support::config::Reader>(ctx.getenv);
  if (!file.empty()) {
    reader->UseFile(file);
  } else {
    reader->AddSearchDir("$HOME");
    reader->AddSearchDir(ctx.working_dir.empty() ? "." : ctx.working_dir);
    reader->SetBaseName(kConfigName);
  }
  reader->EnableEnvironmentOverrides();
  return reader;
}

}  // namespace cmd
