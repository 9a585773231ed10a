#include "cmd/root.h"

#include <algorithm>
#include <csignal>
#include <iostream>

#include "cmd/commands.h"
#include "cmd/complete.h"
#include "cmd/configuration.h"
#include "cmd/credentials.h"
#include "cmd/secrets.h"
#include "support/config.h"
#include "support/quote.h"

namespace cmd {
namespace {

// The variables stand in for flags the command line does not give.
void ApplyVariables(App& app, const support::cli::Flag& config, const support::cli::Flag& environment,
                    const support::cli::Flag& output) {
  // A flag counts as given by its changed mark, not by its value: an explicit --environment
  // development still beats the variable.
  Settings& s = app.settings;
  s.configFile = ConfigFile(app.ctx, config);
  if (!environment.changed) s.environment = Variable(app.ctx, kEnvironmentVariable).value_or(s.environment);
  if (output.changed) return;
  if (auto mode = Variable(app.ctx, kOutputVariable)) {
    // A variable does not pass through the flag parser, so its value is checked here against the
    // same choices. The match is exact: "json" is accepted, "JSON" is refused.
    if (std::find(output.choices.begin(), output.choices.end(), *mode) == output.choices.end()) {
      // An initializer cannot return an error, so it is parked in app.pending and LoadProfile
      // returns it. The output setting keeps its default, text.
      app.pending = support::NewError("invalid value " + support::Quote(*mode) + " for " + kOutputVariable +
                                      ": expected text or json");
      return;
    }
    s.output = *mode;
  }
}

void InitConfig(App& app) {
  auto reader = NewConfigReader(app.ctx, app.settings.configFile);
  // A file that fails to load gives only a notice. The reader is kept in both cases, and
  // LoadProfile decides whether the environment can be used.
  if (support::Error err = reader->Load()) {
    app.notices() << err->Error() << "\n";
  } else {
    app.notices() << "Using config file: " << reader->FileUsed() << "\n";
  }
  app.config = std::move(reader);
}

// Loads and checks the environment profile, in the order operators see the
// failures: profile, DSN, scheme, then the three tokens (token files are read
// later, by the commands that need them).
support::Error LoadProfile(App& app) {
  if (app.pending) return app.pending;
  Settings& s = app.settings;
  std::optional<std::map<std::string, std::string>> profile;
  if (app.config && app.config->Has(s.environment)) profile = app.config->TextMap(s.environment);
  if (!profile) return support::NewError("Unconfigured environment " + support::Quote(s.environment));

  const auto dsn = profile->find("dsn");
  if (dsn == profile->end()) return support::NewError("Unable to convert defined API DSN into a string");
  auto url = support::ParseURL(dsn->second);
  if (url.ok() && url.value.scheme == "https" && url.value.host.empty()) url.err = support::NewError("missing host");
  if (!url.ok())
    return support::NewError("Unable to parse supplied DSN, received '" + support::RedactedURL(dsn->second) +
                             "': " + url.err->Error());
  if (url.value.scheme != "https") return support::NewError("DSN specified with an unsupported scheme, must be https.");
  s.dsnUrl = url.value;

  const std::string& file = app.config->FileUsed();
  auto helper = ReadHelperSettings(*profile, file, Variable(app.ctx, "HOME"));
  if (!helper.ok()) return helper.err;
  if (auto err = LoadTokens(s, *profile, file, helper.value.has_value())) return err;
  LoadTrustKeys(s, *profile, file);
  app.credentials = helper.value ? NewCredentialHelper(app, dsn->second, std::move(*helper.value)) : nullptr;
  return nullptr;
}

}  // namespace

std::unique_ptr<Command> NewRootCommand(App& app) {
  auto root = NewCommand({
      .use = "quorctl",
      .short_help = "A CLI tool for the Quorvex Appliance API.",
      .long_help = "The quorctl cli tool provides all the necessary general functionality for administrating an "
                   "appliance\n\t       within the API.",
      .example = "",
  });
  // The flags write straight into app.settings. The returned references are kept because the
  // initializer needs each flag's changed mark and choices, not just its value.
  auto& config = root->PersistentFlags().String(&app.settings.configFile, "config", "",
                                                "config file (default is $HOME/.quorctl.yaml)");
  auto& environment = root->PersistentFlags().String(&app.settings.environment, "environment", "development",
                                                     "The environment configuration to use (default: development)");
  // Hidden: the help texts list exactly the flags they always have.
  auto& output = root->PersistentFlags().String(&app.settings.output, "output", 'o', "text",
                                                "Output format: text or json.");
  output.hidden = true;
  output.choices = {"text", "json"};
  root->persistent_pre_run = [&app](Command&, const std::vector<std::string>&) { return LoadProfile(app); };
  root->AddInitializer([&app, &config, &environment, &output] {
    // ApplyVariables must come first, as it settles the configFile path that InitConfig opens.
    ApplyVariables(app, config, environment, output);
    InitConfig(app);
  });

  using Factory = std::unique_ptr<Command> (*)(App&);
  static constexpr Factory kSubcommands[] = {
      NewAuditLogCommand,      NewDeregisterCommand,        NewDisableCommand,    NewDisableAclCommand,
      NewEnableCommand,        NewEnableAclCommand,         NewGenPassphraseCommand, NewLookupCommand,
      NewLookupAclCommand,     NewLookupNetworkAclCommand,  NewPassphraseCommand, NewPassphrasesCommand,
      NewRegisterCommand,      NewResetAuthCommand,         NewUpdateNetworkAclCommand, NewVersionCommand,
  };
  for (Factory make : kSubcommands) root->AddCommand(make(app));
  // The complete command needs only the context, so its factory does not fit the table's signature
  // and is called separately.
  root->AddCommand(NewCompleteCommand(app.ctx));
  return root;
}

App::App(Context& c) : ctx(c) {}
App::~App() = default;

int Run(Context& ctx, const std::vector<std::string>& args) {
  App app(ctx);
  auto root = NewRootCommand(app);
  if (support::Error err = root->Execute(args, *ctx.out, *ctx.err)) {
    // In JSON mode standard output carries only JSON; the framework has
    // already shown the text on standard error.
    if (!app.json()) *ctx.out << err->Error() << "\n";
    return 255;
  }
  int status = app.fleet_status.value_or(app.service_failed ? 1 : 0);
  // Output that could not be written is a failure, whatever else went well.
  if (!ctx.out->flush()) {
    if (!app.output_failure_reported) *ctx.err << "quorctl: " << OutputFailure(ctx) << "\n" << std::flush;
    if (status == 0) status = 1;
  }
  return status;
}

int Execute(int argc, char** argv) {
  // A peer closing the connection must not kill the process mid-request.
  std::signal(SIGPIPE, SIG_IGN);
  Context ctx = ProcessContext();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Run(ctx, args);
}

}  // namespace cmd
