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
  if (config.changed) return *config.text_target;
  return Variable(ctx, kConfigVariable).value_or(*config.text_target);
}

std::unique_ptr<support::config::Reader> NewConfigReader(const Context& ctx, const std::string& file) {
  auto reader = std::make_unique<support::config::Reader>(ctx.getenv);
  if (!file.empty()) {
    reader->SetConfigFile(file);
  } else {
    reader->AddConfigPath("$HOME");
    reader->AddConfigPath(ctx.working_dir.empty() ? "." : ctx.working_dir);
    reader->SetConfigName(kConfigName);
  }
  reader->AutomaticEnv();
  return reader;
}

}  // namespace cmd
